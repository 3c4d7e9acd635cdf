#include <mutex>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "OwnerOnlyFile.h"
#include "QANMacLogin/LoginKeyStore.h"

namespace {

namespace fs = std::filesystem;
using login_files::CreateResult;
using login_files::ReadResult;

constexpr const char* kWhat = "login key file";

ReadResult readKey(const fs::path& file, LoginKey& key, std::string* error) {
    std::string content;
    ReadResult read = login_files::readOwnerOnlyFile(file, kWhat, kLoginKeyBytes, content, error);
    if (read == ReadResult::Found && content.size() != kLoginKeyBytes) {
        if (error) *error = "the login key file has the wrong size: " + file.string();
        read = ReadResult::Failed;
    }
    if (read == ReadResult::Found) key.assign(content.begin(), content.end());
    OPENSSL_cleanse(content.data(), content.size());
    return read;
}

// Of two processes creating the key at once, both end up with the first one's.
std::optional<LoginKey> createKey(const fs::path& file, std::string* error) {
    std::string key(kLoginKeyBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), static_cast<int>(key.size())) !=
        1) {
        if (error) *error = "no random bytes for the login key";
        return std::nullopt;
    }
    const CreateResult created = login_files::createOwnerOnlyFile(file, kWhat, key, error);
    std::optional<LoginKey> result;
    if (created == CreateResult::Created) {
        result = LoginKey(key.begin(), key.end());
    } else if (created == CreateResult::Exists) {
        LoginKey existing;
        if (readKey(file, existing, error) == ReadResult::Found) result = std::move(existing);
    }
    OPENSSL_cleanse(key.data(), key.size());
    return result;
}

class FileLoginKeyStore final : public LoginKeyStore {
  public:
    explicit FileLoginKeyStore(fs::path file) : file_(std::move(file)) {}

    std::optional<LoginKey> loadOrCreateKey(std::string* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        LoginKey key;
        switch (readKey(file_, key, error)) {
            case ReadResult::Found:
                return key;
            case ReadResult::Absent:
                return createKey(file_, error);
            case ReadResult::Failed:
                return std::nullopt;
        }
        return std::nullopt;
    }

  private:
    fs::path file_;
    std::mutex mutex_;
};

}  // namespace

std::shared_ptr<LoginKeyStore> makeFileLoginKeyStore(std::filesystem::path file) {
    return std::make_shared<FileLoginKeyStore>(std::move(file));
}
