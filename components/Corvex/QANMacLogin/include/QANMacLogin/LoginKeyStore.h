#pragma once
// Where the per-user key that encrypts the stored login record is kept: the Secret Service when
// the session offers one, else a 0600 file under the config folder. Never a built-in key. Which
// of the two holds a user's key is chosen once and recorded, so that every process of the user
// uses the same key.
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
// configHome()/qandor/login/key-source: "secret-service\n" or "file\n".
std::filesystem::path defaultLoginKeySourceFile();
// The user's key from the recorded place. Without a record the place is chosen and recorded
// first: a key file that already exists; else the Secret Service when the session offers one;
// else a new key file. A recorded place that fails is an error; the other one is never used
// instead.
std::shared_ptr<LoginKeyStore> defaultLoginKeyStore();
