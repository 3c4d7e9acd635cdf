#pragma once
// A login facade over a real public store in a private root, with a scripted backend, a
// settable clock, a scheduler the test drives and the posted events collected. Each test has its
// own store, closed at its end, so tests in one process never see each other's records.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/notify/observer_token.h"
#include "qan/testsupport/test_root.h"

namespace login_test {

// Holds each request until the test answers it, as the JSON-command client would later.
class FakeBackend {
  public:
    struct Request {
        std::string cmd;
        nlohmann::json body;
        QANMacLoginJsonSuccess success;
        QANMacLoginJsonFailure failure;
    };

    QANMacLoginJsonCmdProxy proxy();
    bool hasPending(const std::string& cmd) const;
    // Answers the oldest request for `cmd`; false when there is none.
    bool answer(const std::string& cmd, const std::optional<nlohmann::json>& response);
    bool fail(const std::string& cmd, const QANError& error);
    std::optional<Request> take(const std::string& cmd);

    std::deque<Request> pending;
};

struct Scheduled {
    int64_t delaySecs;
    std::function<void()> task;
};

class LoginTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The fixture's clock, scheduler and store with the given keys: another process's facade.
    QANMacLoginEnvironment environment(std::shared_ptr<LoginKeyStore> keys);
    QANMacTessel& store() { return *store_; }
    // Valid record of the given type, as a login window hands it over.
    static nlohmann::json record(const std::string& type = "KC", const std::string& access = "AT1",
                                 const std::string& refresh = "RT1");
    // Stores a valid login without going through the facade's hand-over.
    void storeLogin(const nlohmann::json& rec, int64_t refreshTime, int64_t checkTime);
    std::optional<std::string> rawStored();
    // Runs what is due on the main queue and answers the events posted since the last call.
    std::vector<std::string> drainEvents();
    // Runs the oldest scheduled task; false when none is left.
    bool runNextScheduled();
    std::vector<std::string> logLines();

    qan::testsupport::TestRoot root_;
    std::unique_ptr<QANMacTessel> store_;
    int64_t now_ = 1'700'000'000;
    std::vector<Scheduled> scheduled_;
    FakeBackend backend_;
    std::unique_ptr<QANMacLogin> login_;

  private:
    std::vector<std::string> events_;
    qan::notify::ObserverToken observer_;
};

}  // namespace login_test
