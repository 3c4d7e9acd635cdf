#define TESSEL_LOG_SOURCE "Tessel_IO"

// A rewrite in place (compaction, growth, a single key's override, re-keying, the expiry switch)
// overwrites the region it reads from: until its result is recorded, neither the old nor the new
// state is whole in the data file. So the old state is first copied to a journal beside the
// store; the record then keeps the old CRC and actual size until the new state is complete, and
// it writes them last (TesselMetaInfo::write). The journal is removed once they are recorded.
//
// A load that finds a journal puts the old state back when the record still carries the CRC and
// actual size of the journal's copy, with the same sequence or the one step above that a
// compaction takes when it begins. Putting it back is harmless even when the rewrite never
// touched the region. Once anything else is recorded, the size and CRC differ (appends only
// grow the region; every other change writes a journal of its own or empties the store), and a
// journal left behind is just removed. Every step runs under the exclusive process lock; a
// process killed at any point leaves the old or the new state loadable.

#include <cstring>

#include "RewriteJournal.h"
#include "TesselCore.h"
#include "tessel/FileUtil.h"
#include "tessel/Tessel.h"
#include "tessel/TesselLog.h"

namespace tessel {
namespace {

bool recordsTheSameState(const TesselMetaInfo& record, const TesselMetaInfo& journalCopy) {
    return record.m_crcDigest == journalCopy.m_crcDigest &&
           record.m_actualSize == journalCopy.m_actualSize &&
           (record.m_sequence == journalCopy.m_sequence ||
            record.m_sequence == journalCopy.m_sequence + 1);
}

}  // namespace

bool Tessel::beginRewrite(bool stepsSequence) {
    m_journalWritten = false;
    // An empty region loads as empty whatever bytes it holds: nothing to keep.
    if (m_actualSize > 0) {
        if (!m_metaFile->isFileValid() || !m_file->isFileValid()) {
            TesselError("[%s] cannot keep the state before a rewrite: files not valid",
                        m_mmapID.c_str());
            return false;
        }
        if (!writeRewriteJournal(m_journalPath, m_metaFile->getMemory(), m_file->getMemory(),
                                 kRegionOffset + m_actualSize)) {
            TesselError("[%s] cannot keep the state before a rewrite in [%s]; nothing rewritten",
                        m_mmapID.c_str(), m_journalPath.c_str());
            removeRewriteJournal(m_journalPath);
            return false;
        }
        m_journalWritten = true;
    }
    if (stepsSequence && m_metaFile->isFileValid()) {
        TesselMetaInfo::writeSequence(m_metaFile->getMemory(), m_metaInfo.m_sequence + 1);
    }
    return true;
}

void Tessel::endRewrite() {
    if (m_journalWritten) {
        m_journalWritten = false;
        removeRewriteJournal(m_journalPath);
    }
}

bool Tessel::restoreInterruptedRewrite() {
    if (!isFileExist(m_journalPath)) {
        return false;
    }
    if (isReadOnly()) {
        TesselWarning("[%s] was left in the middle of a rewrite; a writable instance repairs it",
                      m_mmapID.c_str());
        return false;
    }
    const auto journal = readRewriteJournal(m_journalPath);
    if (!journal || !recordsTheSameState(m_metaInfo, journal->meta)) {
        removeRewriteJournal(m_journalPath);
        return false;
    }
    const size_t length = journal->data.length();
    TesselWarning("[%s] putting back the %zu bytes it held before an unfinished rewrite",
                  m_mmapID.c_str(), length);
    if (m_file->getFileSize() < length && !m_file->truncate(length)) {
        return false;
    }
    std::memcpy(m_file->getMemory(), journal->data.getPtr(), length);
    // The sequence stays until the record is whole again, so that a process dying in between
    // leaves the journal in force; then a step of its own makes other processes reload.
    TesselMetaInfo restored = journal->meta;
    restored.m_sequence = m_metaInfo.m_sequence;
    restored.write(m_metaFile->getMemory());
    restored.m_sequence++;
    TesselMetaInfo::writeSequence(m_metaFile->getMemory(), restored.m_sequence);
    m_metaInfo = restored;
    m_file->msync(MMAP_SYNC);
    m_metaFile->msync(MMAP_SYNC);
    removeRewriteJournal(m_journalPath);
    return true;
}

}  // namespace tessel
