#include "CrashReportFormat.h"

#include <charconv>
#include <string_view>

namespace crell_internal {
namespace {

// Reads "<key>=<value>\n" at `pos` and moves past it.
std::optional<std::string_view> field(std::string_view text, size_t& pos, std::string_view key) {
    if (text.substr(pos, key.size()) != key || text.substr(pos + key.size(), 1) != "=") {
        return std::nullopt;
    }
    const size_t start = pos + key.size() + 1;
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    pos = end + 1;
    return text.substr(start, end - start);
}

template <class Int>
std::optional<Int> number(std::optional<std::string_view> text) {
    Int value{};
    if (!text) {
        return std::nullopt;
    }
    auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || ptr != text->data() + text->size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<CrellCrashReport> parseCrashReport(const std::string& text) {
    size_t pos = 0;
    CrellCrashReport report;
    auto time = number<int64_t>(field(text, pos, "time"));
    auto signal = number<int>(field(text, pos, "signal"));
    auto name = field(text, pos, "name");
    auto reason = field(text, pos, "reason");
    auto tag = field(text, pos, "clientTag");
    auto attachmentSize = number<size_t>(field(text, pos, "attachment"));
    if (!time || !signal || !name || !reason || !tag || !attachmentSize ||
        *attachmentSize > text.size() - pos) {
        return std::nullopt;
    }
    report.crashTime = *time;
    report.signalNumber = *signal;
    report.name = *name;
    report.reason = *reason;
    report.clientTag = *tag;
    report.attachment = text.substr(pos, *attachmentSize);
    pos += *attachmentSize;
    constexpr std::string_view kStackHeader = "\nstack\n";
    if (std::string_view(text).substr(pos, kStackHeader.size()) != kStackHeader) {
        return std::nullopt;
    }
    report.callStack = text.substr(pos + kStackHeader.size());
    return report;
}

}  // namespace crell_internal
