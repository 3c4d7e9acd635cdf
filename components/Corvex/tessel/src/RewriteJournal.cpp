#define TESSEL_LOG_SOURCE "Tessel_IO"

#include "RewriteJournal.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "Crc32.h"
#include "TesselCore.h"
#include "tessel/FileUtil.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

uint32_t crcOf(const uint8_t* meta, const uint8_t* data, size_t length) {
    return crc32Update(crc32Update(0, meta, TesselMetaInfo::kRecordSize), data, length);
}

}  // namespace

bool writeRewriteJournal(const std::string& path, const void* metaRecord, const void* data,
                         size_t length) {
    const auto* meta = static_cast<const uint8_t*>(metaRecord);
    const auto* bytes = static_cast<const uint8_t*>(data);
    uint8_t header[kJournalHeaderSize];
    storeFixed32(header, kJournalMagic);
    storeFixed32(header + 4, crcOf(meta, bytes, length));
    storeFixed32(header + 8, static_cast<uint32_t>(length));
    return writeFileParts(
        path, {{header, sizeof(header)}, {meta, TesselMetaInfo::kRecordSize}, {bytes, length}});
}

std::optional<RewriteJournal> readRewriteJournal(const std::string& path) {
    if (!isFileExist(path)) {
        return std::nullopt;
    }
    const TesselBuffer file = readWholeFile(path);
    const auto* bytes = static_cast<const uint8_t*>(file.getPtr());
    constexpr size_t kDataOffset = kJournalHeaderSize + TesselMetaInfo::kRecordSize;
    if (file.length() < kDataOffset || loadFixed32(bytes) != kJournalMagic) {
        return std::nullopt;
    }
    const size_t length = loadFixed32(bytes + 8);
    const uint8_t* meta = bytes + kJournalHeaderSize;
    if (file.length() - kDataOffset != length ||
        crcOf(meta, bytes + kDataOffset, length) != loadFixed32(bytes + 4)) {
        return std::nullopt;
    }
    RewriteJournal journal;
    journal.meta.read(meta);
    journal.data = TesselBuffer(bytes + kDataOffset, length, TesselBufferCopy);
    return journal;
}

void removeRewriteJournal(const std::string& path) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        TesselError("fail to delete file [%s], %d (%s)", path.c_str(), errno, strerror(errno));
    }
}

}  // namespace tessel
