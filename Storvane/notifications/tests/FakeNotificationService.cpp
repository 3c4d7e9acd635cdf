#include "FakeNotificationService.h"

#include <thread>

namespace notification_test {

namespace {

constexpr const char* kName = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

sd_bus* connectTo(const std::string& address) {
    sd_bus* bus = nullptr;
    if (sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, address.c_str()) >= 0 &&
        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0) {
        return bus;
    }
    sd_bus_flush_close_unref(bus);
    return nullptr;
}

int emitClick(sd_bus* bus, uint32_t id, const std::string& action) {
    return sd_bus_emit_signal(bus, kPath, kInterface, "ActionInvoked", "us", id, action.c_str());
}

}  // namespace

FakeNotificationService::FakeNotificationService(const std::string& busAddress) {
    static const sd_bus_vtable table[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", &FakeNotificationService::notify,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetServerInformation", "", "ssss", &FakeNotificationService::information,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetCapabilities", "", "as", &FakeNotificationService::capabilities,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("CloseNotification", "u", "", &FakeNotificationService::closeNotification,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("ActionInvoked", "us", 0),
        SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
        SD_BUS_VTABLE_END};
    sd_bus* bus = connectTo(busAddress);
    if (!bus || sd_bus_add_object_vtable(bus, nullptr, kPath, kInterface, table, this) < 0 ||
        sd_bus_request_name(bus, kName, 0) < 0) {
        sd_bus_flush_close_unref(bus);
        return;
    }
    bus_ = bus;
    thread_ = std::thread([this] { run(); });
}

FakeNotificationService::~FakeNotificationService() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    sd_bus_flush_close_unref(bus_);
}

void FakeNotificationService::run() {
    while (!stopping_) {
        sendQueued();
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 5'000);
    }
}

void FakeNotificationService::sendQueued() {
    std::vector<Signal> signals;
    {
        std::lock_guard lock(mutex_);
        signals.swap(queued_);
    }
    for (const Signal& s : signals) {
        if (s.click) {
            emitClick(bus_, s.id, s.action);
        } else {
            sd_bus_emit_signal(bus_, kPath, kInterface, "NotificationClosed", "uu", s.id, s.reason);
        }
    }
    if (!signals.empty()) sd_bus_flush(bus_);
}

void FakeNotificationService::click(uint32_t id, const std::string& action) {
    std::lock_guard lock(mutex_);
    queued_.push_back({true, id, action, 0});
    // Servers close a notification once it was clicked (reason 2: dismissed by the user).
    queued_.push_back({false, id, "", 2});
}

void FakeNotificationService::close(uint32_t id, uint32_t reason) {
    std::lock_guard lock(mutex_);
    queued_.push_back({false, id, "", reason});
}

bool FakeNotificationService::clickAsImposter(const std::string& busAddress, uint32_t id) {
    sd_bus* bus = connectTo(busAddress);
    if (!bus) return false;
    const bool sent = emitClick(bus, id, "default") >= 0 && sd_bus_flush(bus) >= 0;
    sd_bus_flush_close_unref(bus);
    return sent;
}

std::vector<FakeNotificationService::Shown> FakeNotificationService::shown() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

bool FakeNotificationService::waitForShown(size_t count, std::chrono::milliseconds deadline) const {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (shown().size() < count) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool FakeNotificationService::refuse(sd_bus_error* error) const {
    if (!failing_) return false;
    sd_bus_error_set(error, "org.freedesktop.DBus.Error.Failed", "notifications are off");
    return true;
}

int FakeNotificationService::notify(sd_bus_message* m, void* raw, sd_bus_error* error) {
    auto* self = static_cast<FakeNotificationService*>(raw);
    if (self->refuse(error)) return -EIO;
    Shown shown;
    shown.at = std::chrono::steady_clock::now();
    const char* appName = nullptr;
    uint32_t replaces = 0;
    const char* icon = nullptr;
    const char* summary = nullptr;
    const char* body = nullptr;
    int r = sd_bus_message_read(m, "susss", &appName, &replaces, &icon, &summary, &body);
    if (r < 0) return r;
    shown.appName = appName;
    shown.summary = summary;
    shown.body = body;
    char** actions = nullptr;
    if ((r = sd_bus_message_read_strv(m, &actions)) < 0) return r;
    for (char** a = actions; a && *a; ++a) {
        shown.actions.push_back(*a);
        free(*a);
    }
    free(actions);
    if ((r = sd_bus_message_enter_container(m, 'a', "{sv}")) < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
        if (std::string(key) == "sound-name") {
            const char* sound = nullptr;
            if ((r = sd_bus_message_read(m, "v", "s", &sound)) < 0) return r;
            shown.soundName = sound;
        } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
            return r;
        }
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0 || (r = sd_bus_message_exit_container(m)) < 0) return r;
    {
        std::lock_guard lock(self->mutex_);
        shown.id = self->nextId_++;
        self->shown_.push_back(shown);
    }
    return sd_bus_reply_method_return(m, "u", shown.id);
}

int FakeNotificationService::information(sd_bus_message* m, void* raw, sd_bus_error* error) {
    auto* self = static_cast<FakeNotificationService*>(raw);
    if (self->refuse(error)) return -EIO;
    ++self->informationRequests_;
    return sd_bus_reply_method_return(m, "ssss", "fake-notifications", "qandor-tests", "1.0",
                                      "1.2");
}

int FakeNotificationService::capabilities(sd_bus_message* m, void*, sd_bus_error*) {
    return sd_bus_reply_method_return(m, "as", 3, "actions", "body", "sound");
}

int FakeNotificationService::closeNotification(sd_bus_message* m, void* raw, sd_bus_error*) {
    uint32_t id = 0;
    if (const int r = sd_bus_message_read(m, "u", &id); r < 0) return r;
    static_cast<FakeNotificationService*>(raw)->close(id, 3);
    return sd_bus_reply_method_return(m, "");
}

}  // namespace notification_test
