#pragma once
// The test accounts of accounts.json and their current tokens. A refresh replaces both tokens
// of the account, so an access token that was refreshed away is refused from then on.
// Thread-safe.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qan_backend {

struct LoginAccount {
    std::string openId;
    std::string loginType;  // "KC" or "NV"
    std::string accessToken;
    std::string refreshToken;
    std::string nickName;
    std::string headImgFile;
};

class LoginAccounts {
  public:
    static constexpr int64_t kExpiresInSeconds = 7200;

    // None, with the reason, when the file is missing or malformed.
    static std::optional<std::vector<LoginAccount>> read(const std::filesystem::path& file,
                                                         std::string& error);
    explicit LoginAccounts(std::vector<LoginAccount> accounts);

    // The account whose open id, login type and current access token all match.
    std::optional<LoginAccount> check(const std::string& openId, const std::string& loginType,
                                      const std::string& accessToken) const;
    // New tokens for the account whose open id, login type and refresh token match.
    std::optional<LoginAccount> refresh(const std::string& openId, const std::string& loginType,
                                        const std::string& refreshToken);

  private:
    mutable std::mutex mutex_;
    std::vector<LoginAccount> accounts_;
};

}  // namespace qan_backend
