#include <mutex>
#include <system_error>

#include "OwnerOnlyFile.h"
#include "QANMacLogin/LoginKeyStore.h"
#include "SecretServicePresence.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using login_files::CreateResult;
using login_files::ReadResult;

enum class LoginKeySource { SecretService, File };

constexpr const char* kWhat = "login key source record";
constexpr const char* kSecretServiceText = "secret-service\n";
constexpr const char* kFileText = "file\n";
constexpr size_t kLongestText = 15;

const char* textOf(LoginKeySource source) {
    return source == LoginKeySource::SecretService ? kSecretServiceText : kFileText;
}

const char* nameOf(LoginKeySource source) {
    return source == LoginKeySource::SecretService ? "the Secret Service" : "the key file";
}

ReadResult readSource(const fs::path& file, LoginKeySource& source, std::string* error) {
    std::string text;
    const ReadResult read = login_files::readOwnerOnlyFile(file, kWhat, kLongestText, text, error);
    if (read != ReadResult::Found) return read;
    if (text == kSecretServiceText) {
        source = LoginKeySource::SecretService;
    } else if (text == kFileText) {
        source = LoginKeySource::File;
    } else {
        if (error) *error = "the login key source record is damaged: " + file.string();
        return ReadResult::Failed;
    }
    return ReadResult::Found;
}

// Where a user without a record keeps the key. A key file from before the record existed
// stays in use; otherwise the Secret Service when the session offers one, else a key file. A
// Secret Service that is there but fails decides nothing: the next try asks again.
std::optional<LoginKeySource> chooseSource(const fs::path& keyFile, std::string* error) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(keyFile, ec))) return LoginKeySource::File;
    std::string why;
    switch (probeSecretService(&why)) {
        case SecretServicePresence::Answers:
            return LoginKeySource::SecretService;
        case SecretServicePresence::Absent:
            return LoginKeySource::File;
        case SecretServicePresence::Fails:
            break;
    }
    if (error) *error = "the Secret Service fails, so no place for the login key is chosen: " + why;
    return std::nullopt;
}

// Records `wanted` unless another process recorded its choice first; answers the recorded one.
std::optional<LoginKeySource> recordSource(const fs::path& file, LoginKeySource wanted,
                                           std::string* error) {
    switch (login_files::createOwnerOnlyFile(file, kWhat, textOf(wanted), error)) {
        case CreateResult::Created:
            return wanted;
        case CreateResult::Exists:
            break;
        case CreateResult::Failed:
            return std::nullopt;
    }
    LoginKeySource recorded{};
    if (readSource(file, recorded, error) != ReadResult::Found) return std::nullopt;
    return recorded;
}

class DefaultLoginKeyStore final : public LoginKeyStore {
  public:
    std::optional<LoginKey> loadOrCreateKey(std::string* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const fs::path recordFile = defaultLoginKeySourceFile();
        const fs::path keyFile = defaultLoginKeyFile();
        LoginKeySource source{};
        switch (readSource(recordFile, source, error)) {
            case ReadResult::Found:
                break;
            case ReadResult::Failed:
                return std::nullopt;
            case ReadResult::Absent: {
                auto chosen = chooseSource(keyFile, error);
                if (chosen) chosen = recordSource(recordFile, *chosen, error);
                if (!chosen) return std::nullopt;
                source = *chosen;
                break;
            }
        }
        auto keys = source == LoginKeySource::SecretService ? makeSecretServiceLoginKeyStore()
                                                            : makeFileLoginKeyStore(keyFile);
        std::string why;
        auto key = keys->loadOrCreateKey(&why);
        if (!key && error)
            *error = std::string("the login key is kept by ") + nameOf(source) +
                     ", which failed: " + why;
        return key;
    }

  private:
    std::mutex mutex_;
};

}  // namespace

std::filesystem::path defaultLoginKeyFile() {
    return qan::paths::configHome() / "qandor" / "login" / "record.key";
}

std::filesystem::path defaultLoginKeySourceFile() {
    return qan::paths::configHome() / "qandor" / "login" / "key-source";
}

std::shared_ptr<LoginKeyStore> defaultLoginKeyStore() {
    return std::make_shared<DefaultLoginKeyStore>();
}
