#pragma once
// What the long link's tests share: a private root with the logger set up, a link wired to a
// fake long-link backend, and recorders of the link's taps and log lines.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CorvexTesting/FakeLongLink.h"
#include "QANLongLink/QANLongLink.h"
#include "qan/notify/notification_center.h"
#include "qan/testsupport/test_root.h"

namespace longlink_test {

using namespace std::chrono_literals;

// Bounds every wait, so that a broken build fails instead of hanging.
inline constexpr auto kPatience = std::chrono::seconds(20);

// Runs the main queue until `done` holds; false when the patience ran out.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience);
// Runs the main queue for a while, for checks that something does not happen.
void pumpFor(std::chrono::milliseconds duration);

struct Tap {
    std::string direction, event, payload, error;
    bool hasPayload = false, hasError = false;
};

class TapRecorder {
  public:
    TapRecorder();
    std::vector<Tap> taps() const;
    std::vector<Tap> taps(const std::string& event) const;
    size_t count(const std::string& event) const { return taps(event).size(); }

  private:
    mutable std::mutex mutex_;
    std::vector<Tap> taps_;
    qan::notify::ObserverToken token_;
};

// The device the link reports: changeable while the link runs.
struct FakeDevice {
    std::string guid = "0123456789abcdef0123456789abcdef0123";
    std::string openId;
    uint64_t envType = 0;
    QANMacHttpHeaders cmdHeaders{{"Content-Type", "application/json"},
                                 {"User-Agent", "QANMacNative/1.0"},
                                 {"Ual-Access-Signature", "signed"},
                                 {"Ual-Access-Access-Token", "secret-token"}};
    std::vector<nlohmann::json> signedBodies;
};

class LongLinkTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // A link against the fake, over ws:// and http://, with short delays.
    std::unique_ptr<QANLongLink> makeLink(std::chrono::milliseconds closeRebuildDelay = 100ms,
                                          std::chrono::milliseconds idleTimeout = 10s);
    // Log lines of the link, in order.
    std::vector<std::string> logLines() const;
    bool logged(const std::string& line) const;
    // A text unique to this test process, for values that cross the shared session bus.
    static std::string unique(const std::string& what);

    qan::testsupport::TestRoot root_;
    std::shared_ptr<FakeDevice> device_ = std::make_shared<FakeDevice>();
    std::unique_ptr<FakeLongLink> fake_;
};

}  // namespace longlink_test
