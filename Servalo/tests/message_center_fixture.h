#pragma once
// A message centre on its own loop and socket in a private root, and raw clients for it.

#include <atomic>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Servalo/IoLoop.h"
#include "Servalo/QANMessageCenter.h"
#include "qan/testsupport/test_root.h"
#include "raw_client.h"

namespace servalo::testing {

class MessageCenterTest : public ::testing::Test {
  protected:
    MessageCenterTest();
    ~MessageCenterTest() override;

    // A new centre on the same socket whose environment `fill` has completed.
    void rebuildCenter(const std::function<void(QANMessageCenter::Environment&)>& fill);
    std::unique_ptr<RawClient> connect();
    // A client registered under `role`, once the centre has taken the registration.
    std::unique_ptr<RawClient> registered(const std::string& role,
                                          const nlohmann::json& extra = nlohmann::json::object());
    // Waits until everything the loop was given so far has run.
    void settle();
    bool waitUntil(const std::function<bool()>& condition);

    qan::testsupport::TestRoot root_;
    std::string path_;
    IoLoop loop_;
    std::atomic<int> storeLaunches_{0};
    std::unique_ptr<QANMessageCenter> center_;
};

// The first message that `matches`, skipping others (broadcasts) on the way.
std::optional<nlohmann::json> readFirst(RawClient& client,
                                        const std::function<bool(const nlohmann::json&)>& matches);

// The next response on `client` is the service's error answer to request `id`.
void expectErrorAnswer(RawClient& client, const std::string& action, const std::string& id,
                       const std::string& code);

nlohmann::json event(const std::string& action, const std::string& from, const std::string& to,
                     const nlohmann::json& info = nullptr);
nlohmann::json request(const std::string& action, const std::string& from, const std::string& to,
                       const std::string& id, int64_t timeoutMs);

}  // namespace servalo::testing
