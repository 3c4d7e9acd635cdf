#include "Servalo/Ticket/TicketExtraction.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace servalo::ticket {
namespace {

const std::string kSuffix{kProbeDomainSuffix};

struct ExtractionCase {
    const char* name;
    std::string data;
    std::optional<std::string> ticket;
};

class TicketExtraction : public ::testing::TestWithParam<ExtractionCase> {};

TEST_P(TicketExtraction, FindsTheRunBeforeTheSuffix) {
    EXPECT_EQ(extractTicketFromRawData(GetParam().data), GetParam().ticket);
}

INSTANTIATE_TEST_SUITE_P(
    Requests, TicketExtraction,
    ::testing::Values(
        ExtractionCase{"HostHeader", "GET / HTTP/1.1\r\nHost: 9f3a-77" + kSuffix + ":13900\r\n\r\n",
                       "9f3a-77"},
        ExtractionCase{"MixedCase", "Host: AbC-9" + kSuffix, "AbC-9"},
        ExtractionCase{"ShorterThanSuffix", kSuffix.substr(1), std::nullopt},
        ExtractionCase{"NoSuffix", "GET / HTTP/1.1\r\nHost: abc.example.com\r\n\r\n", std::nullopt},
        ExtractionCase{"SuffixAtFirstByte", kSuffix + ":13900", std::nullopt},
        ExtractionCase{"OnlyOtherBytesBefore", "Host: ..." + kSuffix, std::nullopt},
        ExtractionCase{"EmptyRunThenTicket", "x/" + kSuffix + " Host: t1" + kSuffix, "t1"},
        ExtractionCase{"SuffixIsCaseSensitive", "Host: abc.DOMAINPROBE.velmora.com", std::nullopt},
        ExtractionCase{"NulStopsTheRun", std::string("ab\0cd", 5) + kSuffix, "cd"},
        ExtractionCase{"NonAsciiStopsTheRun", "Host: \xc3\xa9t1" + kSuffix, "t1"},
        ExtractionCase{"AtLengthCap", "Host: " + std::string(kMaxTicketLength, 'a') + kSuffix,
                       std::string(kMaxTicketLength, 'a')},
        ExtractionCase{"OverLengthCapIsNoTicket",
                       "Host: " + std::string(kMaxTicketLength + 1, 'a') + kSuffix, std::nullopt},
        ExtractionCase{"OverCapThenValid",
                       std::string(kMaxTicketLength + 1, 'a') + kSuffix + " ok" + kSuffix, "ok"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace servalo::ticket
