#include "AttachLog.h"

#include <cstring>

namespace crell_facade {

std::string_view boundedToWholeLines(std::string_view text, size_t capacity) {
    if (text.size() <= capacity) {
        return text;
    }
    const size_t lastBreak = text.rfind('\n', capacity - 1);
    return text.substr(0, lastBreak == std::string_view::npos ? 0 : lastBreak + 1);
}

void AttachLog::prependLine(const std::string& line) {
    std::lock_guard lock(mutex_);
    lines_.insert(0, line);
    lines_.resize(boundedToWholeLines(lines_, kAttachLogCapacity).size());
    publishLocked();
}

void AttachLog::setPair(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    pairs_[key] = value;
    publishLocked();
}

std::string AttachLog::render() const {
    std::lock_guard lock(mutex_);
    return renderLocked();
}

std::string_view AttachLog::crashTimeView() const noexcept {
    const Rendered& r = rendered_[published_.load()];
    return std::string_view(r.text.data(), r.size);
}

std::string AttachLog::renderLocked() const {
    std::string text;
    for (const auto& [key, value] : pairs_) {
        text += key + "=" + value + "\n";
    }
    return text + lines_;
}

void AttachLog::publishLocked() {
    const int next = 1 - published_.load();
    const std::string text = renderLocked();
    const std::string_view bounded = boundedToWholeLines(text, kAttachLogCapacity);
    std::memcpy(rendered_[next].text.data(), bounded.data(), bounded.size());
    rendered_[next].size = bounded.size();
    published_ = next;
}

}  // namespace crell_facade
