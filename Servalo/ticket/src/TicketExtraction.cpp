#include "Servalo/Ticket/TicketExtraction.h"

namespace servalo::ticket {

namespace {

bool isTicketByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::optional<std::string> extractTicketFromRawData(std::string_view data, std::string_view suffix,
                                                    std::size_t maxLength) {
    if (suffix.empty() || data.size() < suffix.size()) return std::nullopt;
    // A match at position 0 has nothing before it.
    for (std::size_t i = data.find(suffix, 1); i != std::string_view::npos;
         i = data.find(suffix, i + 1)) {
        std::size_t start = i;
        while (start > 0 && isTicketByte(data[start - 1])) --start;
        const std::size_t length = i - start;
        if (length > 0 && length <= maxLength) return std::string(data.substr(start, length));
    }
    return std::nullopt;
}

}  // namespace servalo::ticket
