#include "login_accounts.h"

#include "catalogue.h"
#include "catalogue_format.h"
#include "qan_backend/hex_digest.h"

namespace qan_backend {

std::optional<std::vector<LoginAccount>> LoginAccounts::read(const std::filesystem::path& file,
                                                             std::string& error) {
    const auto data = readDataFile(file, error);
    if (!data) return std::nullopt;
    std::vector<LoginAccount> accounts;
    for (const auto& entry : data->value("accounts", nlohmann::json::array())) {
        LoginAccount account;
        const auto text = [&](const char* key, std::string& into) {
            const auto it = entry.find(key);
            if (it != entry.end() && it->is_string()) into = it->get<std::string>();
            return !into.empty();
        };
        const bool complete = entry.is_object() && text("openId", account.openId) &&
                              text("loginType", account.loginType) &&
                              text("accessToken", account.accessToken) &&
                              text("refreshToken", account.refreshToken);
        if (!complete || (account.loginType != "KC" && account.loginType != "NV")) {
            error = file.string() + ": an account lacks openId, loginType (KC or NV), " +
                    "accessToken or refreshToken";
            return std::nullopt;
        }
        text("nickName", account.nickName);
        if (text("headImgFile", account.headImgFile) &&
            !catalogue_format::isPlainFileName(account.headImgFile)) {
            error = file.string() + ": headImgFile is not a plain file name";
            return std::nullopt;
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

LoginAccounts::LoginAccounts(std::vector<LoginAccount> accounts) : accounts_(std::move(accounts)) {}

std::optional<LoginAccount> LoginAccounts::check(const std::string& openId,
                                                 const std::string& loginType,
                                                 const std::string& accessToken) const {
    std::lock_guard lock(mutex_);
    for (const auto& account : accounts_) {
        if (account.openId == openId && account.loginType == loginType && !accessToken.empty() &&
            account.accessToken == accessToken)
            return account;
    }
    return std::nullopt;
}

std::optional<LoginAccount> LoginAccounts::refresh(const std::string& openId,
                                                   const std::string& loginType,
                                                   const std::string& refreshToken) {
    std::lock_guard lock(mutex_);
    for (auto& account : accounts_) {
        if (account.openId != openId || account.loginType != loginType || refreshToken.empty() ||
            account.refreshToken != refreshToken)
            continue;
        const std::string access = randomHex(16);
        const std::string refresh = randomHex(16);
        if (access.empty() || refresh.empty()) return std::nullopt;
        account.accessToken = account.openId + ".a." + access;
        account.refreshToken = account.openId + ".r." + refresh;
        return account;
    }
    return std::nullopt;
}

}  // namespace qan_backend
