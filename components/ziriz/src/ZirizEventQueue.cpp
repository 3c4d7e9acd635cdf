#include "ziriz/ZirizEventQueue.h"

#include <utility>

std::size_t zirizEventBytes(const ZirizEvent& event) {
    // Text that is not UTF-8 is counted as it will be sent: replaced, never thrown on.
    const std::string params =
        event.params().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return event.code().size() + event.appKey().size() + params.size();
}

ZirizEventQueue::Pushed ZirizEventQueue::push(ZirizQueuedEvent event) {
    const std::size_t size = zirizEventBytes(event.event);
    if (size > limits_.maxBytes || limits_.maxEvents == 0) {
        return Pushed::TooLarge;
    }
    bool droppedOlder = false;
    while (!entries_.empty() &&
           (entries_.size() >= limits_.maxEvents || bytes_ + size > limits_.maxBytes)) {
        bytes_ -= entries_.front().bytes;
        entries_.pop_front();
        ++dropped_;
        droppedOlder = true;
    }
    entries_.push_back(Entry{std::move(event), size});
    bytes_ += size;
    return droppedOlder ? Pushed::TakenDroppingOlder : Pushed::Taken;
}

std::vector<ZirizQueuedEvent> ZirizEventQueue::take() {
    std::vector<ZirizQueuedEvent> out;
    out.reserve(entries_.size());
    for (Entry& entry : entries_) {
        out.push_back(std::move(entry.event));
    }
    entries_.clear();
    bytes_ = 0;
    return out;
}

std::vector<ZirizQueuedEvent> ZirizEventQueue::events() const {
    std::vector<ZirizQueuedEvent> out;
    out.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        out.push_back(entry.event);
    }
    return out;
}
