#include "FakeSecretService.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <systemd/sd-bus.h>

namespace login_test {
namespace {

constexpr const char* kName = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionPath = "/org/freedesktop/secrets/collection/login";
constexpr const char* kDefaultAliasPath = "/org/freedesktop/secrets/aliases/default";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kSessionPath = "/org/freedesktop/secrets/session/plain";
constexpr const char* kAttributesProperty = "org.freedesktop.Secret.Item.Attributes";

using Attributes = FakeSecretService::Attributes;

FakeSecretService& self(void* userdata) { return *static_cast<FakeSecretService*>(userdata); }

int readAttributes(sd_bus_message* m, Attributes& out) {
    int r = sd_bus_message_enter_container(m, 'a', "{ss}");
    while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "ss")) > 0) {
        const char* key = nullptr;
        const char* value = nullptr;
        if ((r = sd_bus_message_read(m, "ss", &key, &value)) < 0) return r;
        out[key] = value;
        r = sd_bus_message_exit_container(m);
    }
    return r < 0 ? r : sd_bus_message_exit_container(m);
}

int appendPaths(sd_bus_message* reply, const std::vector<std::string>& paths) {
    int r = sd_bus_message_open_container(reply, 'a', "o");
    for (const auto& path : paths) {
        if (r >= 0) r = sd_bus_message_append_basic(reply, 'o', path.c_str());
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

std::optional<size_t> itemIndex(const char* path) {
    const std::string prefix = std::string(kCollectionPath) + "/";
    if (std::strncmp(path, prefix.c_str(), prefix.size()) != 0) return std::nullopt;
    char* end = nullptr;
    const unsigned long index = std::strtoul(path + prefix.size(), &end, 10);
    if (end == path + prefix.size() || *end != '\0') return std::nullopt;
    return index;
}

std::string itemPath(size_t index) {
    return std::string(kCollectionPath) + "/" + std::to_string(index);
}

}  // namespace

FakeSecretService::FakeSecretService(const std::string& busAddress, std::vector<Item> items)
    : items_(std::move(items)) {
    static const sd_bus_vtable serviceTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("OpenSession", "sv", "vo", &FakeSecretService::openSession,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SearchItems", "a{ss}", "aoao", &FakeSecretService::searchItems,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("Unlock", "ao", "aoo", &FakeSecretService::unlock,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetSecrets", "aoo", "a{o(oayays)}", &FakeSecretService::getSecrets,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("ReadAlias", "s", "o", &FakeSecretService::readAlias,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("Collections", "ao", &FakeSecretService::collections, 0, 0),
        SD_BUS_VTABLE_END};
    static const sd_bus_vtable collectionTable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("CreateItem", "a{sv}(oayays)b", "oo", &FakeSecretService::createItem,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("SearchItems", "a{ss}", "ao", &FakeSecretService::searchCollection,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_PROPERTY("Items", "ao", &FakeSecretService::itemPaths, 0, 0), SD_BUS_VTABLE_END};
    sd_bus* bus = nullptr;
    const bool connected =
        sd_bus_new(&bus) >= 0 && sd_bus_set_address(bus, busAddress.c_str()) >= 0 &&
        sd_bus_set_bus_client(bus, 1) >= 0 && sd_bus_start(bus) >= 0 &&
        sd_bus_add_object_vtable(bus, nullptr, kServicePath, kServiceInterface, serviceTable,
                                 this) >= 0 &&
        sd_bus_add_object_vtable(bus, nullptr, kCollectionPath, kCollectionInterface,
                                 collectionTable, this) >= 0 &&
        sd_bus_add_object_vtable(bus, nullptr, kDefaultAliasPath, kCollectionInterface,
                                 collectionTable, this) >= 0 &&
        sd_bus_request_name(bus, kName, 0) >= 0;
    if (!connected) {
        sd_bus_flush_close_unref(bus);
        return;
    }
    bus_ = bus;
    thread_ = std::thread([this] { run(); });
}

FakeSecretService::~FakeSecretService() { stop(); }

void FakeSecretService::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    sd_bus_flush_close_unref(bus_);
    bus_ = nullptr;
}

void FakeSecretService::run() {
    while (!stopping_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 20'000);
    }
}

std::vector<FakeSecretService::Item> FakeSecretService::items() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_;
}

bool FakeSecretService::refuse(sd_bus_error* error) const {
    if (!failing_) return false;
    sd_bus_error_set(error, "org.freedesktop.DBus.Error.Failed", "the keyring is broken");
    return true;
}

std::vector<std::string> FakeSecretService::matching(const Attributes& wanted) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> paths;
    for (size_t i = 0; i < items_.size(); ++i) {
        bool all = true;
        for (const auto& [key, value] : wanted) {
            auto it = items_[i].attributes.find(key);
            all = all && it != items_[i].attributes.end() && it->second == value;
        }
        if (all) paths.push_back(itemPath(i));
    }
    return paths;
}

int FakeSecretService::openSession(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    if (self(userdata).refuse(error)) return -EIO;
    const char* algorithm = nullptr;
    if (const int r = sd_bus_message_read(m, "s", &algorithm); r < 0) return r;
    if (std::strcmp(algorithm, "plain") != 0) {
        return sd_bus_error_set(error, "org.freedesktop.DBus.Error.NotSupported",
                                "only plain sessions");
    }
    return sd_bus_reply_method_return(m, "vo", "s", "", kSessionPath);
}

// The service answers the matching items and the locked ones among them (none); a collection
// answers the matching items only.
int FakeSecretService::search(sd_bus_message* m, void* userdata, sd_bus_error* error,
                              bool withLocked) {
    if (self(userdata).refuse(error)) return -EIO;
    Attributes wanted;
    if (const int r = readAttributes(m, wanted); r < 0) return r;
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = appendPaths(reply, self(userdata).matching(wanted));
    if (r >= 0 && withLocked) r = appendPaths(reply, {});
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int FakeSecretService::searchItems(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    return search(m, userdata, error, true);
}

int FakeSecretService::searchCollection(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    return search(m, userdata, error, false);
}

int FakeSecretService::unlock(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    if (self(userdata).refuse(error)) return -EIO;
    char** objects = nullptr;
    if (const int r = sd_bus_message_read_strv(m, &objects); r < 0) return r;
    std::vector<std::string> paths;
    for (char** o = objects; o && *o; ++o) {
        paths.emplace_back(*o);
        std::free(*o);
    }
    std::free(objects);
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = appendPaths(reply, paths);
    if (r >= 0) r = sd_bus_message_append_basic(reply, 'o', "/");  // no prompt
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int FakeSecretService::getSecrets(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto& service = self(userdata);
    if (service.refuse(error)) return -EIO;
    char** objects = nullptr;
    if (const int r = sd_bus_message_read_strv(m, &objects); r < 0) return r;
    std::vector<std::pair<std::string, std::string>> found;
    {
        std::lock_guard<std::mutex> lock(service.mutex_);
        for (char** o = objects; o && *o; ++o) {
            const auto index = itemIndex(*o);
            if (index && *index < service.items_.size())
                found.emplace_back(*o, service.items_[*index].secret);
            std::free(*o);
        }
    }
    std::free(objects);
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(m, &reply);
    if (r >= 0) r = sd_bus_message_open_container(reply, 'a', "{o(oayays)}");
    for (const auto& [path, secret] : found) {
        if (r >= 0) r = sd_bus_message_open_container(reply, 'e', "o(oayays)");
        if (r >= 0) r = sd_bus_message_append_basic(reply, 'o', path.c_str());
        if (r >= 0) r = sd_bus_message_open_container(reply, 'r', "oayays");
        if (r >= 0) r = sd_bus_message_append_basic(reply, 'o', kSessionPath);
        if (r >= 0) r = sd_bus_message_append_array(reply, 'y', nullptr, 0);
        if (r >= 0) r = sd_bus_message_append_array(reply, 'y', secret.data(), secret.size());
        if (r >= 0) r = sd_bus_message_append_basic(reply, 's', "text/plain");
        if (r >= 0) r = sd_bus_message_close_container(reply);
        if (r >= 0) r = sd_bus_message_close_container(reply);
    }
    if (r >= 0) r = sd_bus_message_close_container(reply);
    if (r >= 0) r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int FakeSecretService::readAlias(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    if (self(userdata).refuse(error)) return -EIO;
    const char* alias = nullptr;
    if (const int r = sd_bus_message_read(m, "s", &alias); r < 0) return r;
    return sd_bus_reply_method_return(m, "o",
                                      std::strcmp(alias, "default") == 0 ? kCollectionPath : "/");
}

int FakeSecretService::createItem(sd_bus_message* m, void* userdata, sd_bus_error* error) {
    auto& service = self(userdata);
    if (service.refuse(error)) return -EIO;
    Item item;
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
        if (std::strcmp(key, kAttributesProperty) == 0) {
            if ((r = sd_bus_message_enter_container(m, 'v', "a{ss}")) < 0) return r;
            if ((r = readAttributes(m, item.attributes)) < 0) return r;
            r = sd_bus_message_exit_container(m);
        } else {
            r = sd_bus_message_skip(m, "v");
        }
        if (r >= 0) r = sd_bus_message_exit_container(m);
    }
    if (r >= 0) r = sd_bus_message_exit_container(m);
    const char* session = nullptr;
    const void* value = nullptr;
    size_t size = 0;
    int replace = 0;
    if (r >= 0) r = sd_bus_message_enter_container(m, 'r', "oayays");
    if (r >= 0) r = sd_bus_message_read(m, "o", &session);
    if (r >= 0) r = sd_bus_message_skip(m, "ay");
    if (r >= 0) r = sd_bus_message_read_array(m, 'y', &value, &size);
    if (r >= 0) r = sd_bus_message_skip(m, "s");
    if (r >= 0) r = sd_bus_message_exit_container(m);
    if (r >= 0) r = sd_bus_message_read(m, "b", &replace);
    if (r < 0) return r;
    item.secret.assign(static_cast<const char*>(value), size);
    std::string path;
    {
        std::lock_guard<std::mutex> lock(service.mutex_);
        size_t index = service.items_.size();
        for (size_t i = 0; replace && i < service.items_.size(); ++i) {
            if (service.items_[i].attributes == item.attributes) index = i;
        }
        if (index == service.items_.size()) {
            service.items_.push_back(std::move(item));
        } else {
            service.items_[index] = std::move(item);
        }
        path = itemPath(index);
    }
    return sd_bus_reply_method_return(m, "oo", path.c_str(), "/");
}

int FakeSecretService::collections(sd_bus*, const char*, const char*, const char*,
                                   sd_bus_message* reply, void*, sd_bus_error*) {
    return appendPaths(reply, {kCollectionPath});
}

int FakeSecretService::itemPaths(sd_bus*, const char*, const char*, const char*,
                                 sd_bus_message* reply, void* userdata, sd_bus_error*) {
    return appendPaths(reply, self(userdata).matching({}));
}

}  // namespace login_test
