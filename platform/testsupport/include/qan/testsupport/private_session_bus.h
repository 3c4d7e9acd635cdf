#pragma once
// A D-Bus session bus of the test's own: a dbus-daemon listening inside the test's root, named
// by DBUS_SESSION_BUS_ADDRESS while the object lives (the old value comes back afterwards), so
// services a test puts on it are seen by nobody else. The daemon is stopped by its pid.
//
//   qan::testsupport::TestRoot root;
//   qan::testsupport::PrivateSessionBus bus(root.path());
//   ASSERT_TRUE(bus.ready()) << bus.error();

#include <filesystem>
#include <optional>
#include <string>

#include "qan/process/pid_guard.h"

namespace qan::testsupport {

class PrivateSessionBus {
  public:
    explicit PrivateSessionBus(const std::filesystem::path& root);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    bool ready() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    const std::string& address() const { return address_; }

  private:
    std::string address_;
    std::string error_;
    std::optional<std::string> savedAddress_;
    qan::process::PidGuard daemon_;
};

}  // namespace qan::testsupport
