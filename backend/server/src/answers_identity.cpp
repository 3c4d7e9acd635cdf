// The device identifier exchange and the login commands, answered for the test accounts of
// accounts.json; every other login is refused with a non-zero code.

#include "catalogue.h"
#include "command_registry.h"
#include "login_accounts.h"
#include "qan_backend/hex_digest.h"

namespace qan_backend {

namespace {

using nlohmann::json;

constexpr int64_t kLoginRefused = 1001;

std::string sha256Hex(const std::string& text) { return hexDigest(EVP_sha256(), text); }

std::string textAt(const json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The same token always gets the same identifiers, so a device keeps its identity.
CommandReply sentuByToken(const JsonCommand& command, const BackendContext&) {
    const std::string token = textAt(command.body, "token");
    if (token.empty()) return CommandReply::malformed("the body has no token");
    const std::string hex = sha256Hex("q36:" + token);
    const std::string q36 = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) +
                            "-" + hex.substr(16, 4) + "-" + hex.substr(20, 12);
    CommandReply reply;
    reply.body = {{"code", 0}, {"q16", sha256Hex("q16:" + token).substr(0, 16)}, {"q36", q36}};
    return reply;
}

struct LoginBody {
    std::string openId, loginType, accessToken, refreshToken;
};

std::optional<LoginBody> loginBody(const JsonCommand& command) {
    const json info = command.body.value("userInfo", json());
    if (!info.is_object()) return std::nullopt;
    return LoginBody{textAt(info, "openId"), textAt(info, "loginType"), textAt(info, "accessToken"),
                     textAt(info, "refreshToken")};
}

CommandReply checkLogin(const JsonCommand& command, const BackendContext& context) {
    const auto login = loginBody(command);
    if (!login) return CommandReply::malformed("the body has no userInfo object");
    CommandReply reply;
    if (const auto account =
            context.accounts.check(login->openId, login->loginType, login->accessToken)) {
        reply.body = {{"code", 0}, {"user_info", {{"access_token", account->accessToken}}}};
    } else {
        reply.body = {{"code", kLoginRefused}, {"msg", "login not recognised"}};
    }
    return reply;
}

CommandReply refreshToken(const JsonCommand& command, const BackendContext& context) {
    const auto login = loginBody(command);
    if (!login) return CommandReply::malformed("the body has no userInfo object");
    CommandReply reply;
    if (const auto account =
            context.accounts.refresh(login->openId, login->loginType, login->refreshToken)) {
        reply.body = {{"code", 0},
                      {"user_info",
                       {{"access_token", account->accessToken},
                        {"refresh_token", account->refreshToken},
                        {"expires_in", LoginAccounts::kExpiresInSeconds}}}};
    } else {
        reply.body = {{"code", kLoginRefused}, {"data", {{"msg", "refresh token not recognised"}}}};
    }
    return reply;
}

// The login is the one the command is signed with.
CommandReply userInfo(const JsonCommand& command, const BackendContext& context) {
    CommandReply reply;
    const auto account =
        context.accounts.check(command.openId, command.loginType, command.accessToken);
    if (!account) {
        reply.body = {{"ret", kLoginRefused}, {"msg", "not logged in"}};
        return reply;
    }
    reply.body = {{"ret", 0}, {"nick_name", account->nickName}, {"head_img_url", ""}};
    if (!account->headImgFile.empty())
        reply.body["head_img_url"] =
            context.catalogue.iconUrl(context.baseUrl, account->headImgFile);
    return reply;
}

}  // namespace

void addIdentityAnswers(CommandRegistry& registry) {
    registry.add("qanmac_get_sentu_by_token", sentuByToken);
    registry.add("qanmac_check_login", checkLogin);
    registry.add("qanmac_refresh_token", refreshToken);
    registry.add("qanmac_get_user_info", userInfo);
}

}  // namespace qan_backend
