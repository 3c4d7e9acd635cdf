#pragma once
// The analytics SDK's events waiting for upload, bounded in number and in bytes so a process
// that reports for weeks without an upload keeps a fixed amount of memory.
//
//   ZirizEventQueue queue(ZirizQueueLimits{});            // 1000 events, 1 MiB
//   switch (queue.push(event)) { case ZirizEventQueue::Pushed::TooLarge: ... }
//   auto batch = queue.take();                           // empties the queue, oldest first
//
// When a new event does not fit, the oldest events make room for it. Not thread-safe: the
// owner locks.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "ziriz/ZirizEvent.h"

// An event as it waits for upload, with the identifiers that were current when it was taken.
struct ZirizQueuedEvent {
    ZirizEvent event;
    std::string pelinO16;
    std::string pelinO36;
    std::string pelinVersion;
    std::string appVersion;
};

struct ZirizQueueLimits {
    std::size_t maxEvents = 1000;
    // Counted with zirizEventBytes(): an event's own text, not the identifiers it shares with
    // every other event.
    std::size_t maxBytes = 1024 * 1024;
};

// The bytes an event takes in the queue: its code, its key and its parameters as JSON.
std::size_t zirizEventBytes(const ZirizEvent& event);

class ZirizEventQueue {
  public:
    enum class Pushed {
        Taken,
        TakenDroppingOlder,
        // Larger than the whole byte bound: refused, the queue is unchanged.
        TooLarge,
    };

    explicit ZirizEventQueue(ZirizQueueLimits limits) : limits_(limits) {}

    Pushed push(ZirizQueuedEvent event);
    // Oldest first; the queue is left empty (its drop count stays).
    std::vector<ZirizQueuedEvent> take();
    std::vector<ZirizQueuedEvent> events() const;

    std::size_t size() const { return entries_.size(); }
    std::size_t bytes() const { return bytes_; }
    // Events dropped to make room for newer ones, over the queue's lifetime.
    uint64_t dropped() const { return dropped_; }
    const ZirizQueueLimits& limits() const { return limits_; }

  private:
    struct Entry {
        ZirizQueuedEvent event;
        std::size_t bytes;
    };

    ZirizQueueLimits limits_;
    std::deque<Entry> entries_;
    std::size_t bytes_ = 0;
    uint64_t dropped_ = 0;
};
