#pragma once
// One logger under measurement. The harness opens it on a fresh folder, calls write() from
// several threads at once, then close(), which must leave every accepted record on disk with all
// files closed. countRecords() reads the files back afterwards so that a logger that drops
// records cannot look fast or small.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qan::bench {

// Every message text carries this word once, so records can be counted in what reached disk.
inline constexpr std::string_view kRecordMarker = "qbench";

struct LogMessage {
    std::string_view text;  // null-terminated: text.data()[text.size()] == '\0'
    int thread_index = 0;
};

class LogSubject {
  public:
    virtual ~LogSubject() = default;

    virtual std::string name() const = 0;
    // False (with a reason in error) when the logger cannot start; nothing is measured then.
    virtual bool open(const std::filesystem::path& dir, std::string& error) = 0;
    virtual void write(const LogMessage& message) = 0;
    virtual void close() = 0;
    // Records found on disk after close(); -1 when they cannot be read back.
    virtual int64_t countRecords(const std::filesystem::path& dir) const = 0;
    // File name endings of fixed-size working files that do not grow with the records.
    virtual std::vector<std::string> workingFileSuffixes() const { return {}; }
};

// Occurrences of kRecordMarker in the plain-text files below dir; -1 when they cannot be read.
int64_t CountMarkersInFiles(const std::filesystem::path& dir);
// Occurrences of kRecordMarker in text.
int64_t CountMarkers(std::string_view text);

std::unique_ptr<LogSubject> MakeSpdlogSubject();
std::unique_ptr<LogSubject> MakeGlogSubject();

}  // namespace qan::bench
