#pragma once
// The journal of a rewrite in place: the store's meta record and data file as they were before
// the rewrite, kept beside the store until the rewrite is recorded. Internal to the store; the
// layout is in docs/formats/tessel-store.md, "Rewrites".
//
//   writeRewriteJournal(path, metaMapping, dataMapping, 4 + actualSize);
//   if (auto journal = readRewriteJournal(path)) { /* put journal->data back */ }

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tessel/TesselBuffer.h"
#include "tessel/TesselMetaInfo.h"

namespace tessel {

// "TSRJ" as read from the file's first four bytes.
constexpr uint32_t kJournalMagic = 0x4A525354;
// Magic, CRC-32 of everything after the header, length of the data copy.
constexpr size_t kJournalHeaderSize = 12;

struct RewriteJournal {
    TesselMetaInfo meta;
    // The data file from offset 0: its header and the item region in use.
    TesselBuffer data;
};

// `metaRecord` holds TesselMetaInfo::kRecordSize bytes.
bool writeRewriteJournal(const std::string& path, const void* metaRecord, const void* data,
                         size_t length);

// nullopt when the file is missing, cut short, of another kind or fails its checksum.
std::optional<RewriteJournal> readRewriteJournal(const std::string& path);

// Removes the journal; a missing one is no error.
void removeRewriteJournal(const std::string& path);

}  // namespace tessel
