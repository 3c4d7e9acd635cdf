#include "dbus_peer.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <thread>
#include <unistd.h>

#include <systemd/sd-bus.h>

#include "framed_socket.h"
#include "qan/process/detached.h"

namespace routing_bench {

namespace {

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
constexpr const char* kName = "org.qandor.RoutingBench";
constexpr const char* kPath = "/org/qandor/RoutingBench";

sd_bus* openBus(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) < 0) return nullptr;
    if (sd_bus_set_address(bus, address.c_str()) < 0 || sd_bus_set_bus_client(bus, 1) < 0 ||
        sd_bus_start(bus) < 0) {
        sd_bus_unref(bus);
        return nullptr;
    }
    return bus;
}

int ping(sd_bus_message* call, void*, sd_bus_error*) {
    const char* body = nullptr;
    const int r = sd_bus_message_read(call, "s", &body);
    if (r < 0) return r;
    return sd_bus_reply_method_return(call, "s", body);
}

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Ping", "s", "s", ping, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

class DbusClient final : public PeerClient {
  public:
    DbusClient(sd_bus* bus, int index)
        : bus_(bus), role_("com.bench.client" + std::to_string(index)) {}
    ~DbusClient() override { sd_bus_flush_close_unref(bus_); }
    bool roundTrip() override {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        const std::string body = requestBody(role_, std::to_string(++sent_));
        const int r = sd_bus_call_method(bus_, kName, kPath, kName, "Ping", &error, &reply, "s",
                                         body.c_str());
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        return r >= 0;
    }

  private:
    sd_bus* bus_;
    std::string role_;
    uint64_t sent_ = 0;
};

}  // namespace

DbusPeer::DbusPeer(const std::filesystem::path& folder) {
    const std::filesystem::path socket = folder / "bus.sock";
    const std::filesystem::path config = folder / "bus.conf";
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig><type>session</type><listen>unix:path="
                          << socket.string()
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                             "<allow send_destination=\"*\"/><allow receive_sender=\"*\"/>"
                             "<allow own=\"*\"/></policy>"
                             "</busconfig>\n";
    const auto daemon =
        qan::process::startDetached({kDaemon, "--nofork", "--config-file=" + config.string()});
    if (!daemon.ok) {
        error_ = "cannot start " + std::string(kDaemon) + " (package dbus): " + daemon.error;
        return;
    }
    daemon_.reset(daemon.pid);
    address_ = "unix:path=" + socket.string();
    for (int attempt = 0; attempt < 500; ++attempt) {
        const int probe = connectUnix(socket.string());
        if (probe >= 0) {
            ::close(probe);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    responder_ = std::thread([this] { serve(); });
    for (int attempt = 0; attempt < 500 && !serving_ && !stop_; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!serving_) error_ = serveError_.empty() ? "no D-Bus responder on " + address_ : serveError_;
}

DbusPeer::~DbusPeer() {
    stop_ = true;
    if (responder_.joinable()) responder_.join();
}

void DbusPeer::serve() {
    sd_bus* bus = openBus(address_);
    sd_bus_slot* slot = nullptr;
    int r = bus ? sd_bus_add_object_vtable(bus, &slot, kPath, kName, kVtable, nullptr) : -1;
    if (r >= 0) r = sd_bus_request_name(bus, kName, 0);
    if (r < 0) {
        serveError_ = bus ? "cannot serve " + std::string(kName) + ": " + strerror(-r)
                          : "cannot connect to " + address_;
        stop_ = true;
        if (bus) sd_bus_unref(bus);
        return;
    }
    serving_ = true;
    while (!stop_) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) break;
        if (r == 0) sd_bus_wait(bus, 100 * 1000);
    }
    sd_bus_slot_unref(slot);
    sd_bus_flush_close_unref(bus);
}

std::unique_ptr<PeerClient> DbusPeer::connect(int clientIndex) {
    if (!error_.empty()) return nullptr;
    sd_bus* bus = openBus(address_);
    if (!bus) return nullptr;
    return std::make_unique<DbusClient>(bus, clientIndex);
}

}  // namespace routing_bench
