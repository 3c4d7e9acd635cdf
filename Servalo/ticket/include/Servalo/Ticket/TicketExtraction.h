#pragma once
// Finds the ticket in a raw domain-probe request: the run of ASCII letters, digits and "-"
// that stands right before the probe domain suffix, e.g. the Host header
// "9f3a-77.domainprobe.velmora.com:13900" carries the ticket "9f3a-77".
//
// No HTTP parsing happens: the bytes are scanned as they came off the socket. A run longer
// than the cap is no ticket (it is never cut down to a prefix), and the search goes on after
// it, as it does after an empty run.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace servalo::ticket {

// A subdomain of the store backend's domain.
inline constexpr std::string_view kProbeDomainSuffix = ".domainprobe.velmora.com";
inline constexpr std::size_t kMaxTicketLength = 64;

std::optional<std::string> extractTicketFromRawData(std::string_view data,
                                                    std::string_view suffix = kProbeDomainSuffix,
                                                    std::size_t maxLength = kMaxTicketLength);

}  // namespace servalo::ticket
