#include "CrashReportFormat.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(CrashReportFormat, ReadsWholeReportsAndRefusesBrokenOnes) {
    const std::string good =
        "time=1700000000\nsignal=11\nname=SIGSEGV\nreason=Segmentation fault\nclientTag=dev\n"
        "attachment=4\na\nb\n\nstack\nframe0\nframe1\n";
    auto report = crell_internal::parseCrashReport(good);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->crashTime, 1700000000);
    EXPECT_EQ(report->signalNumber, 11);
    EXPECT_EQ(report->name, "SIGSEGV");
    EXPECT_EQ(report->reason, "Segmentation fault");
    EXPECT_EQ(report->clientTag, "dev");
    EXPECT_EQ(report->attachment, "a\nb\n");
    EXPECT_EQ(report->callStack, "frame0\nframe1\n");

    const struct {
        const char* label;
        std::string text;
    } broken[] = {
        {"empty", ""},
        {"cut in the header", good.substr(0, 30)},
        {"cut in the attachment", good.substr(0, good.find("attachment=") + 15)},
        {"attachment longer than the file",
         "time=1\nsignal=6\nname=A\nreason=B\nclientTag=\n"
         "attachment=99999\nxy\nstack\n"},
        {"time not a number",
         "time=x\nsignal=6\nname=A\nreason=B\nclientTag=\nattachment=0\n"
         "\nstack\n"},
        {"no stack header", "time=1\nsignal=6\nname=A\nreason=B\nclientTag=\nattachment=0\n\n"},
    };
    for (const auto& c : broken) {
        EXPECT_FALSE(crell_internal::parseCrashReport(c.text).has_value()) << c.label;
    }
}

}  // namespace
