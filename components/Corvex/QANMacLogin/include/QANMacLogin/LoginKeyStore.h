#pragma once
// Where the per-user key that encrypts the stored login record is kept: the Secret Service when
// the session offers one, else a 0600 file under the config folder. Never a built-in key.
//
//   auto keys = defaultLoginKeyStore();
//   std::string error;
//   if (auto key = keys->loadOrCreateKey(&error)) encryptWith(*key); else log(error);

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using LoginKey = std::vector<uint8_t>;

inline constexpr size_t kLoginKeyBytes = 32;

class LoginKeyStore {
  public:
    virtual ~LoginKeyStore() = default;
    // The user's key, made from random bytes the first time; std::nullopt, with the reason in
    // `error`, when no key can be kept.
    virtual std::optional<LoginKey> loadOrCreateKey(std::string* error) = 0;
};

// A file readable by its owner only. Two processes creating it at once end up with one key.
std::shared_ptr<LoginKeyStore> makeFileLoginKeyStore(std::filesystem::path file);
// The item "login record key" of the Secret Service.
std::shared_ptr<LoginKeyStore> makeSecretServiceLoginKeyStore();
// configHome()/qandor/login/record.key
std::filesystem::path defaultLoginKeyFile();
// An existing key file wins, so every process of the user keeps using the key it found first;
// otherwise the Secret Service when a session bus offers it; otherwise a new key file.
std::shared_ptr<LoginKeyStore> defaultLoginKeyStore();
