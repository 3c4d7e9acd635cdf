#include "Servalo/Helpers/LogindScreenLock.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <vector>

#include <systemd/sd-bus.h>

#include "Servalo/ServaloLog.h"

namespace servalo::helpers {

namespace {
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";
}  // namespace

struct LogindScreenLock::Bus {
    sd_bus* bus = nullptr;
    sd_bus_slot* slot = nullptr;
    ~Bus() {
        sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(bus);
    }
};

namespace {
int onSignal(sd_bus_message* message, void* self, sd_bus_error*) {
    const char* member = sd_bus_message_get_member(message);
    const char* path = sd_bus_message_get_path(message);
    if (member && path) static_cast<LogindScreenLock*>(self)->handleSignal(member, path);
    return 0;
}
}  // namespace

struct LogindScreenLock::Observers {
    std::mutex mutex;
    uint64_t nextId = 1;
    std::map<uint64_t, std::pair<Event, std::shared_ptr<std::function<void()>>>> byId;
};

std::unique_ptr<LogindScreenLock> LogindScreenLock::open(qan::dispatch::Queue& queue) {
    auto connection = std::make_unique<Bus>();
    if (sd_bus_open_system(&connection->bus) < 0) return nullptr;
    sd_bus* bus = connection->bus;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int hasOwner = 0;
    const int r =
        sd_bus_call_method(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                           "org.freedesktop.DBus", "NameHasOwner", &error, &reply, "s", kLogind);
    if (r >= 0) sd_bus_message_read(reply, "b", &hasOwner);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    if (!hasOwner) return nullptr;
    std::unique_ptr<LogindScreenLock> source(new LogindScreenLock(std::move(connection), queue));
    if (sd_bus_match_signal(bus, &source->bus_->slot, kLogind, nullptr, kSessionInterface, nullptr,
                            onSignal, source.get()) < 0 ||
        source->wakeFd_ < 0)
        return nullptr;
    source->thread_ = std::thread([raw = source.get()] { raw->run(); });
    return source;
}

LogindScreenLock::LogindScreenLock(std::unique_ptr<Bus> bus, qan::dispatch::Queue& queue)
    : bus_(std::move(bus)),
      queue_(queue),
      wakeFd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      observers_(std::make_shared<Observers>()) {}

LogindScreenLock::~LogindScreenLock() {
    if (thread_.joinable()) {
        const uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(wakeFd_, &one, sizeof one);
        thread_.join();
    }
    bus_.reset();
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

Subscription LogindScreenLock::observe(Event event, std::function<void()> callback) {
    if (!callback) return nullptr;
    std::lock_guard lock(observers_->mutex);
    const uint64_t id = observers_->nextId++;
    observers_->byId[id] = {event, std::make_shared<std::function<void()>>(std::move(callback))};
    std::weak_ptr<Observers> weak = observers_;
    return Subscription(static_cast<void*>(nullptr), [weak, id](void*) {
        if (auto observers = weak.lock()) {
            std::lock_guard lock(observers->mutex);
            observers->byId.erase(id);
        }
    });
}

bool LogindScreenLock::isOwnSession(const char* sessionPath) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    uint32_t uid = 0;
    const char* userPath = nullptr;
    bool own = false;
    if (sd_bus_get_property(bus_->bus, kLogind, sessionPath, kSessionInterface, "User", &error,
                            &reply, "(uo)") >= 0 &&
        sd_bus_message_read(reply, "(uo)", &uid, &userPath) >= 0)
        own = uid == ::getuid();
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
    return own;
}

void LogindScreenLock::handleSignal(const char* member, const char* path) {
    Event event;
    if (std::strcmp(member, "Lock") == 0)
        event = Event::Locked;
    else if (std::strcmp(member, "Unlock") == 0)
        event = Event::Unlocked;
    else
        return;
    if (!isOwnSession(path)) return;
    std::weak_ptr<Observers> weak = observers_;
    queue_.async([weak, event] {
        auto observers = weak.lock();
        if (!observers) return;
        std::vector<std::shared_ptr<std::function<void()>>> due;
        {
            std::lock_guard lock(observers->mutex);
            for (const auto& [id, entry] : observers->byId)
                if (entry.first == event) due.push_back(entry.second);
        }
        for (const auto& callback : due) (*callback)();
    });
}

void LogindScreenLock::run() {
    for (;;) {
        int r;
        while ((r = sd_bus_process(bus_->bus, nullptr)) > 0) {
        }
        if (r < 0) {
            SERVALO_LOG(LogLevel::Warn, "[ScreenLock] system bus lost: %s", std::strerror(-r));
            return;
        }
        pollfd fds[2] = {
            {sd_bus_get_fd(bus_->bus), static_cast<short>(sd_bus_get_events(bus_->bus)), 0},
            {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
        if (fds[1].revents != 0) return;
    }
}

}  // namespace servalo::helpers
