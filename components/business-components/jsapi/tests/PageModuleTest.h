#pragma once
// What the page-module tests share: the bridge page of a real qan-backend in a shown window,
// calls posted from that page, and the answers the page received, with deadlines.
//
//   class WindowModule : public PageModuleTest {};
//   TEST_F(WindowModule, Moves) {
//       PageAnswer moved = call("window.Move", {100, 800}, "m");
//       EXPECT_EQ(moved.code, 0);
//   }
//
// The binary runs offscreen on two screens side by side (1920 x 1080 primary, 1280 x 1024 to
// its right) when the platform is offscreen.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KestromWebView/QANWKWebView.h"
#include "WebTestSupport.h"

// One answer as the page's macQANJsbridgeCallback received it.
struct PageAnswer {
    std::string id;
    int64_t code = 0;
    std::string result;
    std::string message;
    bool received = false;

    // The result text parsed as JSON (discarded when it is none).
    nlohmann::json json() const { return nlohmann::json::parse(result, nullptr, false); }
};

class PageModuleTest : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A shown view registered as `windowId` with the bridge page loaded.
    std::unique_ptr<QANWKWebView> openBridgeView(const std::string& windowId,
                                                 const std::string& process = "appstore");
    // Posts one call record from the page of `view` (the fixture's view by default).
    void post(const std::string& name, const nlohmann::json& params, const std::string& id,
              QANWKWebView* view = nullptr);
    // The answers for `id` once there are `count`; what there is at the deadline otherwise.
    std::vector<PageAnswer> answersFor(const std::string& id, std::size_t count = 1,
                                       QANWKWebView* view = nullptr, int limitMs = 20000);
    // post() and the first answer (received false when none came).
    PageAnswer call(const std::string& name, const nlohmann::json& params, const std::string& id,
                    QANWKWebView* view = nullptr);
    // The answers for `id` after `ms` of waiting (for answers that must not come).
    std::vector<PageAnswer> answersAfter(const std::string& id, int ms,
                                         QANWKWebView* view = nullptr);

    WebTestServer server_;
    std::unique_ptr<QANWKWebView> view_;
};
