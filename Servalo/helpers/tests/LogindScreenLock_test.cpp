#include "Servalo/Helpers/LogindScreenLock.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include "qan/dispatch/main_loop.h"
#include "qan/process/run.h"
#include "qan/testsupport/test_root.h"
#include "wait_until.h"

using servalo::helpers::LogindScreenLock;

namespace {

constexpr const char* kSession = "org.freedesktop.login1.Session";

// A private bus daemon posing as the system bus, and a login manager on it with two sessions:
// "_1" of this user and "_2" of another.
class FakeLogind {
  public:
    explicit FakeLogind(const std::filesystem::path& folder) {
        address_ = "unix:path=" + (folder / "system_bus").string();
        const auto daemon = qan::process::run(
            {"dbus-daemon", "--session", "--fork", "--print-pid", "--address=" + address_},
            {.out = qan::process::Output::Capture, .err = qan::process::Output::Capture});
        if (!daemon.launched || daemon.exitStatus != 0) {
            error_ = "dbus-daemon (package dbus) could not start: " + daemon.error + daemon.err;
            return;
        }
        daemonPid_ = std::atoi(daemon.out.c_str());
        if (sd_bus_new(&bus_) < 0 || sd_bus_set_address(bus_, address_.c_str()) < 0 ||
            sd_bus_set_bus_client(bus_, 1) < 0 || sd_bus_start(bus_) < 0 ||
            sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1/session/_1", kSession,
                                     kVtable, reinterpret_cast<void*>(uintptr_t(::getuid()))) < 0 ||
            sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/login1/session/_2", kSession,
                                     kVtable,
                                     reinterpret_cast<void*>(uintptr_t(::getuid() + 1))) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.login1", 0) < 0) {
            error_ = "the stand-in login manager could not join the bus";
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }

    ~FakeLogind() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
        if (daemonPid_ > 0) ::kill(daemonPid_, SIGTERM);
    }

    const std::string& error() const { return error_; }
    const std::string& address() const { return address_; }

    void emit(const char* session, const char* member) {
        std::lock_guard lock(mutex_);
        const std::string path = std::string("/org/freedesktop/login1/session/") + session;
        sd_bus_emit_signal(bus_, path.c_str(), kSession, member, "");
    }

  private:
    static int user(sd_bus*, const char*, const char*, const char*, sd_bus_message* reply,
                    void* uid, sd_bus_error*) {
        return sd_bus_message_append(reply, "(uo)", static_cast<uint32_t>(uintptr_t(uid)),
                                     "/org/freedesktop/login1/user/_1");
    }
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("User", "(uo)", user, 0, SD_BUS_VTABLE_PROPERTY_CONST),
        SD_BUS_SIGNAL("Lock", "", 0), SD_BUS_SIGNAL("Unlock", "", 0), SD_BUS_VTABLE_END};

    void serve() {
        while (!stop_) {
            {
                std::lock_guard lock(mutex_);
                while (sd_bus_process(bus_, nullptr) > 0) {
                }
            }
            sd_bus_wait(bus_, 20'000);  // wakes for the stop flag now and then
        }
    }

    std::string address_;
    std::string error_;
    pid_t daemonPid_ = -1;
    sd_bus* bus_ = nullptr;
    std::mutex mutex_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(LogindScreenLock, ReportsOnlyThisUsersSessions) {
    qan::testsupport::TestRoot root;
    FakeLogind logind(root.path());
    ASSERT_EQ(logind.error(), "");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", logind.address().c_str(), 1);
    auto source = LogindScreenLock::open(qan::dispatch::mainQueue());
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    ASSERT_NE(source, nullptr);

    int locks = 0;
    int unlocks = 0;
    auto lockWatch = source->observe(LogindScreenLock::Event::Locked, [&] { ++locks; });
    auto unlockWatch = source->observe(LogindScreenLock::Event::Unlocked, [&] { ++unlocks; });

    logind.emit("_2", "Lock");  // another user's session: ignored
    logind.emit("_1", "Lock");
    ASSERT_TRUE(servalo::helpers::fakes::pumpMainUntil([&] { return locks > 0; }));
    logind.emit("_1", "Unlock");
    ASSERT_TRUE(servalo::helpers::fakes::pumpMainUntil([&] { return unlocks > 0; }));
    EXPECT_EQ(locks, 1);

    lockWatch.reset();
    logind.emit("_1", "Lock");
    logind.emit("_1", "Unlock");
    ASSERT_TRUE(servalo::helpers::fakes::pumpMainUntil([&] { return unlocks > 1; }));
    EXPECT_EQ(locks, 1);
    source.reset();
}

TEST(LogindScreenLock, NoLoginManagerOnTheBusGivesNothing) {
    qan::testsupport::TestRoot root;
    const std::string address = "unix:path=" + (root.path() / "nobody_here").string();
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", address.c_str(), 1);
    auto source = LogindScreenLock::open(qan::dispatch::mainQueue());
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    EXPECT_EQ(source, nullptr);
}

}  // namespace
