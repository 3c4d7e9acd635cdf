#include "StorvaneApp/StoreURL.h"

#include <gtest/gtest.h>

#include "StorvaneApp/LaunchRequest.h"

namespace {

TEST(StoreURL, ReadsTheRouteParts) {
    const auto url = StoreURL::parse("QAN://cleanTool/show/?tab=junk&x&tab=disk%2B1&t=a+b#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "qan");
    EXPECT_EQ(url->host, "cleanTool");
    EXPECT_EQ(url->pathComponents(), std::vector<std::string>{"show"});
    EXPECT_EQ(url->lastQueryValue("tab"), "disk+1") << "the last occurrence wins, decoded";
    EXPECT_EQ(url->firstQueryValue("tab"), "junk");
    EXPECT_EQ(url->lastQueryValue("t"), "a+b") << "a plain plus sign stays";
    EXPECT_EQ(url->lastQueryValue("x"), std::nullopt) << "no value";
    EXPECT_EQ(url->lastQueryValue("frag"), std::nullopt);

    for (const char* bad : {"", "no scheme", "1qan://x", "://x", "q a://x"}) {
        EXPECT_FALSE(StoreURL::parse(bad)) << bad;
    }
    EXPECT_TRUE(StoreURL::parse("pavlow:app"));
}

TEST(StoreURL, PercentCodingRoundTrips) {
    const std::string value = "C++ & =#?/%中文";
    const std::string encoded = percentEncodedQueryComponent(value);
    EXPECT_EQ(encoded.find('+'), std::string::npos) << "'+' must travel as %2B";
    EXPECT_EQ(encoded.find('&'), std::string::npos);
    EXPECT_EQ(percentDecoded(encoded), value);
    EXPECT_EQ(percentDecoded("%zz"), std::nullopt);
    EXPECT_EQ(percentDecoded("%4"), std::nullopt);
    EXPECT_EQ(percentDecoded("%ff%fe"), std::nullopt) << "not UTF-8";

    const std::string file = StoreURL::fileURLForPath("/home/u/My Game+1.APK");
    EXPECT_EQ(file, "file:///home/u/My%20Game%2B1.APK");
    EXPECT_EQ(StoreURL::parse(file)->filePath(), "/home/u/My Game+1.APK");
    EXPECT_EQ(StoreURL::parse("qan://x/y")->filePath(), "");
}

TEST(LaunchRequest, ReadsURLsFilesAndTheBackgroundFlag) {
    const char* argv[] = {"Storvane",   "--runBackground", "qan://main/show", "-platform",
                          "game.apk",   "/abs/x.exe",      "file:///y/z.lnk", "",
                          "bad://\xff", "pavlow://app/x"};
    const LaunchRequest request =
        LaunchRequest::fromArguments(static_cast<int>(std::size(argv)), argv, "/work dir");
    EXPECT_TRUE(request.runBackground);
    EXPECT_EQ(request.urls,
              (std::vector<std::string>{"qan://main/show", "file:///work%20dir/game.apk",
                                        "file:///abs/x.exe", "file:///y/z.lnk", "bad://\xff",
                                        "pavlow://app/x"}));
    const char* plain[] = {"Storvane"};
    EXPECT_TRUE(LaunchRequest::fromArguments(1, plain, "/").urls.empty());
    EXPECT_FALSE(LaunchRequest::fromArguments(1, plain, "/").runBackground);
}

}  // namespace
