#include <cstdlib>
#include <mutex>
#include <system_error>

#include "QANMacLogin/LoginKeyStore.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;

// Only a bus that is already there: asking libsecret without one could start a bus daemon.
bool sessionBusPresent() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return runtime && *runtime && fs::is_socket(fs::path(runtime) / "bus", ec);
}

class DefaultLoginKeyStore final : public LoginKeyStore {
  public:
    std::optional<LoginKey> loadOrCreateKey(std::string* error) override {
        std::lock_guard<std::mutex> lock(mutex_);
        const fs::path file = defaultLoginKeyFile();
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(file, ec)) && sessionBusPresent()) {
            std::string secretError;
            if (auto key = makeSecretServiceLoginKeyStore()->loadOrCreateKey(&secretError)) {
                return key;
            }
        }
        return makeFileLoginKeyStore(file)->loadOrCreateKey(error);
    }

  private:
    std::mutex mutex_;
};

}  // namespace

std::filesystem::path defaultLoginKeyFile() {
    return qan::paths::configHome() / "qandor" / "login" / "record.key";
}

std::shared_ptr<LoginKeyStore> defaultLoginKeyStore() {
    return std::make_shared<DefaultLoginKeyStore>();
}
