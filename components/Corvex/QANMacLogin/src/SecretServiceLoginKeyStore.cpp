#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include <libsecret/secret.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "QANMacLogin/LoginKeyStore.h"
#include "SecretServicePresence.h"

namespace {

namespace fs = std::filesystem;

const SecretSchema* keySchema() {
    static const SecretSchema schema = {
        "com.velmora.qanmac.login",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char* kPurpose = "login-record-key";

// Only a bus that is already there: asking libsecret without one could start a bus daemon.
bool sessionBusPresent() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime && fs::is_socket(fs::path(runtime) / "bus", ec);
}

std::string toHex(const LoginKey& key) {
    std::string text;
    char pair[3];
    for (uint8_t byte : key) {
        std::snprintf(pair, sizeof(pair), "%02x", byte);
        text += pair;
    }
    return text;
}

std::optional<LoginKey> fromHex(const char* text) {
    LoginKey key;
    const std::string hex(text);
    if (hex.size() != kLoginKeyBytes * 2) return std::nullopt;
    for (size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(hex.c_str() + i, "%2x", &value) != 1) return std::nullopt;
        key.push_back(static_cast<uint8_t>(value));
    }
    return key;
}

enum class Outcome { Ready, Found, Absent, NoService, Failed };

// Takes the error; NoService when nothing on the bus answers for the Secret Service.
Outcome failed(GError* failure, std::string* error) {
    const bool noService = failure && failure->domain == G_DBUS_ERROR &&
                           (failure->code == G_DBUS_ERROR_SERVICE_UNKNOWN ||
                            failure->code == G_DBUS_ERROR_NAME_HAS_NO_OWNER);
    if (error) {
        *error = failure && failure->message ? failure->message : "unknown Secret Service error";
    }
    if (failure) g_error_free(failure);
    return noService ? Outcome::NoService : Outcome::Failed;
}

// One connection to the service per use, dropped afterwards: a service that restarted meanwhile
// is met afresh instead of through a session it no longer knows.
struct Service {
    SecretService* service = nullptr;
    GHashTable* attributes = nullptr;

    ~Service() {
        if (attributes) g_hash_table_unref(attributes);
        if (service) g_object_unref(service);
    }

    Outcome open(std::string* error) {
        if (!sessionBusPresent()) {
            if (error) *error = "no D-Bus session bus";
            return Outcome::NoService;
        }
        GError* failure = nullptr;
        service = secret_service_open_sync(SECRET_TYPE_SERVICE, nullptr,
                                           SECRET_SERVICE_OPEN_SESSION, nullptr, &failure);
        if (!service) return failed(failure, error);
        attributes = secret_attributes_build(keySchema(), "purpose", kPurpose, nullptr);
        return Outcome::Ready;
    }

    Outcome lookup(LoginKey& key, std::string* error) {
        GError* failure = nullptr;
        SecretValue* value =
            secret_service_lookup_sync(service, keySchema(), attributes, nullptr, &failure);
        if (failure) {
            if (value) secret_value_unref(value);
            return failed(failure, error);
        }
        if (!value) return Outcome::Absent;
        auto parsed = fromHex(secret_value_get_text(value));
        secret_value_unref(value);
        if (!parsed) {
            if (error) *error = "the Secret Service holds a damaged login record key";
            return Outcome::Failed;
        }
        key = std::move(*parsed);
        return Outcome::Found;
    }

    bool store(const LoginKey& key, std::string* error) {
        std::string hex = toHex(key);
        SecretValue* value = secret_value_new(hex.c_str(), -1, "text/plain");
        OPENSSL_cleanse(hex.data(), hex.size());
        GError* failure = nullptr;
        const bool stored =
            secret_service_store_sync(service, keySchema(), attributes, SECRET_COLLECTION_DEFAULT,
                                      "Qandor login record key", value, nullptr, &failure);
        secret_value_unref(value);
        if (!stored || failure) {
            failed(failure, error);
            return false;
        }
        return true;
    }
};

class SecretServiceLoginKeyStore final : public LoginKeyStore {
  public:
    std::optional<LoginKey> loadOrCreateKey(std::string* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        Service service;
        if (service.open(error) != Outcome::Ready) return std::nullopt;
        LoginKey key;
        switch (service.lookup(key, error)) {
            case Outcome::Found:
                return key;
            case Outcome::Absent:
                break;
            default:
                return std::nullopt;
        }
        key.resize(kLoginKeyBytes);
        if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
            if (error) *error = "no random bytes for the login key";
            return std::nullopt;
        }
        if (!service.store(key, error)) return std::nullopt;
        // Another process may have stored its key in the same moment: use whichever stayed.
        LoginKey kept;
        if (service.lookup(kept, error) != Outcome::Found) return std::nullopt;
        return kept;
    }

  private:
    std::mutex mutex_;
};

}  // namespace

SecretServicePresence probeSecretService(std::string* error) {
    Service service;
    LoginKey key;
    Outcome outcome = service.open(error);
    if (outcome == Outcome::Ready) outcome = service.lookup(key, error);
    OPENSSL_cleanse(key.data(), key.size());
    switch (outcome) {
        case Outcome::Found:
        case Outcome::Absent:
            return SecretServicePresence::Answers;
        case Outcome::NoService:
            return SecretServicePresence::Absent;
        default:
            return SecretServicePresence::Fails;
    }
}

std::shared_ptr<LoginKeyStore> makeSecretServiceLoginKeyStore() {
    return std::make_shared<SecretServiceLoginKeyStore>();
}
