#pragma once
// The text attached to crash reports: timed lines, newest first, under key-value lines.
// Every change re-renders the text into a fixed buffer that the crash handler can read without
// locking or allocating.

#include <array>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace crell_facade {

// Past this size the oldest lines are dropped, whole.
inline constexpr size_t kAttachLogCapacity = 64 * 1024;

class AttachLog {
  public:
    void prependLine(const std::string& line);
    void setPair(const std::string& key, const std::string& value);
    std::string render() const;
    // Async-signal-safe: the text as of the last completed change.
    std::string_view crashTimeView() const noexcept;

  private:
    std::string renderLocked() const;
    void publishLocked();

    mutable std::mutex mutex_;
    std::string lines_;
    std::map<std::string, std::string> pairs_;
    // Two buffers: a change fills the one not published, then publishes it.
    struct Rendered {
        std::array<char, kAttachLogCapacity> text;
        size_t size = 0;
    };
    std::array<Rendered, 2> rendered_{};
    std::atomic<int> published_{0};
};

// Cuts `text` to at most `capacity` bytes at a line end.
std::string_view boundedToWholeLines(std::string_view text, size_t capacity);

}  // namespace crell_facade
