#include "HttpLog.h"

#include <condition_variable>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "QANMacLog/QANMacLog.h"

namespace qanmac_http {

namespace {

struct Line {
    const char* file;
    const char* function;
    int line;
    std::string text;
    std::function<std::string()> makeText;  // when set, made into `text` by the log thread
};

std::string makeText(const std::function<std::string()>& make) {
    try {
        return make();
    } catch (const std::exception& exception) {
        return std::string("(log line failed: ") + exception.what() + ")";
    }
}

// One thread that hands the client's lines to the logger in the order they were given. Lines
// given while the thread is awake are taken in its next round, without a wake-up of their own.
class LogWriter {
  public:
    LogWriter() : thread_([this] { run(); }) {}

    ~LogWriter() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Takes the lines, leaving `lines` empty.
    void add(std::vector<Line>& lines) {
        if (lines.empty()) return;
        bool wake = false;
        {
            std::lock_guard lock(mutex_);
            added_ += lines.size();
            if (queued_.empty()) {
                queued_.swap(lines);
            } else {
                for (Line& line : lines) queued_.push_back(std::move(line));
            }
            wake = sleeping_;
            sleeping_ = false;
        }
        lines.clear();
        if (wake) wake_.notify_one();
    }

    void waitUntilWritten() {
        if (std::this_thread::get_id() == thread_.get_id()) return;  // would wait for itself
        std::unique_lock lock(mutex_);
        const uint64_t target = added_;
        writtenCv_.wait(lock, [&] { return written_ >= target; });
    }

  private:
    void run() {
        std::vector<Line> batch;
        std::unique_lock lock(mutex_);
        while (true) {
            if (queued_.empty()) {
                if (stopping_) return;
                sleeping_ = true;
                wake_.wait(lock, [this] { return !queued_.empty() || stopping_; });
                sleeping_ = false;
                continue;
            }
            batch.swap(queued_);
            lock.unlock();
            // Looked up once per round: the look-up itself waits for the logger registry.
            const auto logger = QANMacLog::sharedInstance();
            for (Line& line : batch) {
                if (line.makeText) line.text = makeText(line.makeText);
                logger->log(QANMacLogLevelInfo, "QANMacHttp", line.file, line.function, line.line,
                            std::optional<std::string>(std::move(line.text)));
            }
            const size_t count = batch.size();
            batch.clear();
            lock.lock();
            written_ += count;
            writtenCv_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable writtenCv_;
    std::vector<Line> queued_;
    uint64_t added_ = 0;
    uint64_t written_ = 0;
    bool sleeping_ = false;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything above is in place
};

LogWriter& writer() {
    static LogWriter instance;
    return instance;
}

// The lines of this thread's open LogBatch.
struct HeldLines {
    int depth = 0;
    std::vector<Line> lines;
};

HeldLines& held() {
    thread_local HeldLines lines;
    return lines;
}

// Queues the line, or holds it back while this thread has a LogBatch open.
void hold(Line line) {
    HeldLines& mine = held();
    mine.lines.push_back(std::move(line));
    if (mine.depth == 0) writer().add(mine.lines);
}

std::string format(const char* format, va_list args) {
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length <= 0) return {};
    if (static_cast<size_t>(length) < sizeof small) return std::string(small, length);
    std::string text(static_cast<size_t>(length), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

}  // namespace

void logInfo(const char* file, const char* function, int line, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = format(fmt, args);
    va_end(args);
    // File and function names are literals, alive for the whole program.
    hold(Line{file, function, line, std::move(text), {}});
}

void logInfoMadeLater(const char* file, const char* function, int line,
                      std::function<std::string()> makeText) {
    hold(Line{file, function, line, {}, std::move(makeText)});
}

void waitForLogWrites() {
    writer().add(held().lines);  // also what an open LogBatch of this thread holds back
    writer().waitUntilWritten();
}

LogBatch::LogBatch() { ++held().depth; }

LogBatch::~LogBatch() {
    HeldLines& mine = held();
    if (--mine.depth == 0) writer().add(mine.lines);
}

void LogBatch::flush() { writer().add(held().lines); }

}  // namespace qanmac_http
