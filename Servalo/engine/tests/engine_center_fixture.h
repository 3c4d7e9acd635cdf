#pragma once
// The engine services hooked into a real message centre on its own socket in a private root.

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Servalo/Engine/EngineServices.h"
#include "Servalo/IoLoop.h"
#include "Servalo/QANMessageCenter.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/testsupport/test_root.h"
#include "raw_client.h"

namespace servalo::engine::testing {

class EngineCenterTest : public ::testing::Test {
  protected:
    // The timer queue is the fixture's own, whatever `options` says.
    explicit EngineCenterTest(EngineServicesOptions options = {});
    ~EngineCenterTest() override;

    // A raw client registered under `role`, once the centre has taken the registration.
    std::unique_ptr<servalo::testing::RawClient> registered(
        const std::string& role, const nlohmann::json& extra = nlohmann::json::object());
    // A bound against hanging, not a timing check.
    bool waitUntil(const std::function<bool()>& condition);

    qan::testsupport::TestRoot root_;
    std::string path_;
    IoLoop loop_;
    qan::dispatch::SerialQueue timers_{"engine-center-test"};
    std::unique_ptr<EngineServices> engines_;
    std::unique_ptr<QANMessageCenter> center_;
};

}  // namespace servalo::engine::testing
