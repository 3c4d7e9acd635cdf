#include "qan/testsupport/private_session_bus.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#include "qan/process/detached.h"

namespace qan::testsupport {
namespace {

namespace fs = std::filesystem;

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr auto kStartLimit = std::chrono::seconds(10);

bool accepts(const fs::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    socket.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) ::close(fd);
    return connected;
}

// Only this user may connect, and no service is started on demand: a name nobody owns stays
// unknown.
void writeConfig(const fs::path& file, const fs::path& socket) {
    std::ofstream(file) << R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=)" << socket.string()
                        << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

PrivateSessionBus::PrivateSessionBus(const fs::path& root) {
    std::error_code ec;
    if (!fs::exists(kDaemon, ec)) {
        error_ = std::string(kDaemon) + " is missing: install the Debian package dbus";
        return;
    }
    const fs::path dir = root / "dbus";
    fs::create_directories(dir, ec);
    const fs::path socket = dir / "bus";
    writeConfig(dir / "bus.conf", socket);
    const auto started = qan::process::startDetached(
        {kDaemon, "--nofork", "--config-file=" + (dir / "bus.conf").string()});
    if (!started.ok) {
        error_ = "cannot start dbus-daemon: " + started.error;
        return;
    }
    daemon_.reset(started.pid);
    const auto giveUp = std::chrono::steady_clock::now() + kStartLimit;
    while (!accepts(socket)) {
        if (std::chrono::steady_clock::now() > giveUp) {
            error_ =
                "dbus-daemon did not accept connections at " + socket.string() + " within 10 s";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    address_ = "unix:path=" + socket.string();
    if (const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS")) savedAddress_ = old;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateSessionBus::~PrivateSessionBus() {
    if (address_.empty()) return;
    if (savedAddress_) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", savedAddress_->c_str(), 1);
    } else {
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    }
}

}  // namespace qan::testsupport
