// Two login controllers on one real session bus, each with its own bus connection, stand for
// two of the product's processes.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <gtest/gtest.h>

#include "FakeWebView.h"
#include "KestromWindows/QANLoginWindowController.h"
#include "LoginTestEnvironment.h"
#include "qan/process/detached.h"
#include "qan/process/pid_guard.h"
#include "qan/testsupport/test_root.h"
#include "qan/ui/testing/harness.h"

namespace ui_testing = qan::ui::testing;

namespace {

constexpr auto kPatience = std::chrono::seconds(20);

// Runs Qt and the main queue until `done` holds or the patience runs out.
template <class Done>
bool runUntil(Done done) {
    auto limit = std::chrono::steady_clock::now() + kPatience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        ui_testing::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A private session bus under the test's root, stopped at the end.
class PrivateBus {
  public:
    explicit PrivateBus(const std::filesystem::path& root) : socket_(root / "bus") {
        if (!std::filesystem::exists("/usr/bin/dbus-daemon")) return;
        auto started = qan::process::startDetached({"/usr/bin/dbus-daemon", "--session", "--nofork",
                                                    "--address=unix:path=" + socket_.string()});
        if (!started.ok) return;
        guard_.reset(started.pid);
        auto limit = std::chrono::steady_clock::now() + kPatience;
        while (!std::filesystem::exists(socket_) && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    bool running() const { return std::filesystem::exists(socket_); }
    std::string address() const { return "unix:path=" + socket_.string(); }

  private:
    std::filesystem::path socket_;
    qan::process::PidGuard guard_;
};

struct Program {
    explicit Program(qan::notify::DistributedNotificationCenter& center)
        : cache(testCacheEnvironment(login)) {
        QANLoginWindowController::Environment environment;
        environment.center = &center;
        environment.cache = &cache;
        environment.bundleIdentifier = [] { return std::string("com.velmora.qanmac"); };
        environment.mainWindow = [] { return nullptr; };
        environment.showFullScreenToast = [](const std::string&, double, int, QSize) {};
        controller = std::make_unique<QANLoginWindowController>(environment);
        announcements = center.addObserver(
            QANLoginWindowController::kLoginWindowNotification,
            [this](const qan::notify::DistributedNotification& n) { seen.push_back(n.userInfo); });
    }

    bool visible() const { return controller->isLoginWindowVisible(); }

    // Whether this program has received the announcement of `other`'s current handle.
    bool hasSeenHandleOf(const Program& other) const {
        for (const auto& info : seen) {
            if (info.find(other.controller->windowHandle()) != std::string::npos) return true;
        }
        return false;
    }

    LoginState login;
    LoginWebViewCache cache;
    std::unique_ptr<QANLoginWindowController> controller;
    std::vector<std::string> seen;
    qan::notify::ObserverToken announcements;
};

TEST(LoginWindowAcrossProcesses, TheLaterWindowClosesTheEarlierOne) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/dbus-daemon"))
        << "dbus-daemon is missing: install the Debian package dbus";
    qan::testsupport::TestRoot root;
    PrivateBus bus(root.path());
    ASSERT_TRUE(bus.running()) << "dbus-daemon did not start";
    std::optional<std::string> saved;
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS")) saved = address;
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    auto firstBus = std::make_unique<qan::notify::DistributedNotificationCenter>();
    auto secondBus = std::make_unique<qan::notify::DistributedNotificationCenter>();
    if (saved) {
        setenv("DBUS_SESSION_BUS_ADDRESS", saved->c_str(), 1);
    } else {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
    ASSERT_TRUE(firstBus->reachesOtherProcesses());
    ASSERT_TRUE(secondBus->reachesOtherProcesses());

    FakeWebViewFactory pages;
    {
        Program first(*firstBus);
        Program second(*secondBus);
        // Each step waits until the other program has heard the announcement, so that an
        // announcement never overtakes the next one.
        first.controller->showLoginWindow();
        ASSERT_TRUE(runUntil([&] { return second.hasSeenHandleOf(first); }));
        EXPECT_TRUE(first.visible());

        second.controller->showLoginWindow();
        EXPECT_TRUE(runUntil([&] { return !first.visible(); }));
        EXPECT_TRUE(second.visible());

        // And back: the first program opens again and the second one closes.
        first.controller->showLoginWindow();
        EXPECT_TRUE(runUntil([&] { return !second.visible(); }));
        EXPECT_TRUE(first.visible());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
