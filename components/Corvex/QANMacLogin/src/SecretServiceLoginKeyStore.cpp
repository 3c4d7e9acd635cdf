#include <cstdio>
#include <libsecret/secret.h>
#include <mutex>

#include <openssl/rand.h>

#include "QANMacLogin/LoginKeyStore.h"

namespace {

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

std::string takeError(GError* error) {
    std::string text = error && error->message ? error->message : "unknown Secret Service error";
    if (error) g_error_free(error);
    return text;
}

enum class Lookup { Found, Absent, Failed };

Lookup lookup(LoginKey& key, std::string* error) {
    GError* failure = nullptr;
    gchar* secret =
        secret_password_lookup_sync(keySchema(), nullptr, &failure, "purpose", kPurpose, nullptr);
    if (failure) {
        if (error) *error = takeError(failure);
        return Lookup::Failed;
    }
    if (!secret) return Lookup::Absent;
    auto parsed = fromHex(secret);
    secret_password_free(secret);
    if (!parsed) {
        if (error) *error = "the Secret Service holds a damaged login record key";
        return Lookup::Failed;
    }
    key = std::move(*parsed);
    return Lookup::Found;
}

class SecretServiceLoginKeyStore final : public LoginKeyStore {
  public:
    std::optional<LoginKey> loadOrCreateKey(std::string* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        LoginKey key;
        switch (lookup(key, error)) {
            case Lookup::Found:
                return key;
            case Lookup::Failed:
                return std::nullopt;
            case Lookup::Absent:
                break;
        }
        key.resize(kLoginKeyBytes);
        if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1) {
            if (error) *error = "no random bytes for the login key";
            return std::nullopt;
        }
        GError* failure = nullptr;
        const bool stored = secret_password_store_sync(
            keySchema(), SECRET_COLLECTION_DEFAULT, "Qandor login record key", toHex(key).c_str(),
            nullptr, &failure, "purpose", kPurpose, nullptr);
        if (!stored || failure) {
            if (error) *error = takeError(failure);
            return std::nullopt;
        }
        // Another process may have stored its key in the same moment: use whichever stayed.
        LoginKey kept;
        if (lookup(kept, error) != Lookup::Found) return std::nullopt;
        return kept;
    }

  private:
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<LoginKeyStore> makeSecretServiceLoginKeyStore() {
    return std::make_shared<SecretServiceLoginKeyStore>();
}
