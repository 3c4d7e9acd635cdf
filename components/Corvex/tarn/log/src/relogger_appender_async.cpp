// The asynchronous write path of the appender: records are compressed into the open block under
// the buffer lock; a block that reaches kBufferWakeLength is closed at once and queued for the
// flush thread, which takes it under the queue's own lock, never competing with writers for
// the buffer lock. Should the flush thread still fall behind, the writer that finds
// kBufferWriteOutLength bytes queued writes them itself, so no record is ever dropped for lack
// of room.

#include <memory>
#include <new>
#include <utility>

#include "file_io_scope.h"
#include "tarn/comm/log_formater.h"
#include "tarn/comm/ptrbuffer.h"
#include "tarn/comm/scoped_lock.h"
#include "tarn/log/appender_limits.h"
#include "tarn/log/log_base_buffer.h"
#include "tarn/log/log_block_format.h"
#include "tarn/log/relogger_appender.h"

using namespace tarn::log;

void ReloggerAppender::__WriteAsync(const ReLoggerInfo_t* info, const char* log) {
    // Not zeroed: only the Length() bytes log_formater writes are ever read.
    char temp[kLineLength];
    PtrBuffer line(temp, 0, sizeof(temp));
    log_formater(info, log, line);

    bool write_out = false;
    {
        ScopedLock buffer_lock(mutex_buffer_async_);
        if (!log_buff_ || !log_buff_->Write(temp, line.Length())) return;
        if (log_buff_->GetData().Length() >= kBufferWakeLength) __CloseOpenBlockLocked(&write_out);
    }
    // Inside file output this thread holds the file lock already; the flush thread writes the
    // blocks instead.
    if (write_out && !FileIoScope::Active()) __WriteOutBlocks(false, true, nullptr);
    if (info != nullptr && info->level == kLevelFatal) __WakeFlushThread();
}

void ReloggerAppender::__CloseOpenBlockLocked(bool* write_out) {
    // All memory first: once flushed, the block exists only in the new buffer. Without memory
    // the block stays open in the region and is closed by a later call.
    const size_t closed_len = log_buff_->GetData().Length() + kTailerLen;
    std::unique_ptr<AutoBuffer> block(new (std::nothrow) AutoBuffer());
    if (!block) return;
    block->AddCapacity(closed_len);
    if (block->Capacity() < closed_len) return;

    ScopedLock queue_lock(mutex_closed_blocks_);
    try {
        closed_blocks_.reserve(closed_blocks_.size() + 1);
    } catch (const std::bad_alloc&) {
        return;
    }
    log_buff_->Flush(*block);
    if (block->Length() == 0) return;
    closed_bytes_ += block->Length();
    closed_blocks_.push_back(std::move(block));
    if (write_out) *write_out = closed_bytes_ >= kBufferWriteOutLength;
    cond_buffer_async_.notifyAll();
}

void ReloggerAppender::__AsyncLogThread() {
    // The thread sleeps before its first pass: records written since open stay in the mapped
    // block, where a crash cannot lose them, until a wake-up asks for them. Taking the block at
    // start-up would leave it only in memory while it is written.
    while (true) {
        bool close_open = true;
        {
            ScopedLock queue_lock(mutex_closed_blocks_);
            // A wake-up that came while this thread was writing is not lost: it left the flag or
            // a queued block behind.
            if (!log_close_ && !flush_requested_ && closed_blocks_.empty()) {
                cond_buffer_async_.wait(queue_lock, kFlushIntervalMs);
            }
            // Queued blocks alone leave the fresh open block to fill; a request, a close or the
            // periodic wake-up closes it too.
            close_open = flush_requested_ || log_close_ || closed_blocks_.empty();
            flush_requested_ = false;
        }
        bool closing = false;
        if (!__WriteOutBlocks(close_open, true, &closing) || closing) break;
    }
}

bool ReloggerAppender::__WriteOutBlocks(bool close_open, bool move_file, bool* closing) {
    ScopedLock file_lock(*mutex_log_file_);
    FileIoScope in_file_io;
    if (close_open) {
        ScopedLock buffer_lock(mutex_buffer_async_);
        if (!log_buff_) return false;
        // Read with the flush, under the lock: a close seen here has its last records in the
        // queue, so ending after writing it loses nothing.
        if (closing) *closing = log_close_;
        __CloseOpenBlockLocked();
    }
    ClosedBlocks blocks;
    {
        ScopedLock queue_lock(mutex_closed_blocks_);
        blocks.swap(closed_blocks_);
        closed_bytes_ = 0;
    }
    __WriteBlocksLocked(blocks, move_file);
    return true;
}

void ReloggerAppender::__WriteBlocksLocked(const ClosedBlocks& blocks, bool move_file) {
    for (const auto& block : blocks) __Log2FileLocked(block->Ptr(), block->Length(), move_file);
}

void ReloggerAppender::__WakeFlushThread() {
    ScopedLock queue_lock(mutex_closed_blocks_);
    flush_requested_ = true;
    cond_buffer_async_.notifyAll();
}

void ReloggerAppender::Flush() { __WakeFlushThread(); }

void ReloggerAppender::FlushSync() {
    if (mode_ == kAppenderSync) return;
    __WriteOutBlocks(true, false, nullptr);
}
