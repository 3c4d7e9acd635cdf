#include <cstdlib>

#include "LoginLog.h"
#include "QANMacLogin/QANMacLogin.h"

namespace {

using nlohmann::json;

constexpr int64_t kMalformedRefresh = -2;
constexpr int64_t kMalformedCheck = -3;
constexpr int64_t kNoProxy = -4;
constexpr int64_t kLoginChanged = -5;
constexpr int64_t kNotStored = -6;

QANError loginError(int64_t code, std::string message) {
    return QANError{QANMacLogin::kErrorDomain, code, std::move(message)};
}

void complete(const QANMacLoginCompletion& completion, bool result, bool needLogout,
              const QANError& error = {}) {
    if (completion) completion(result, needLogout, error);
}

// The integer at `key`; `absent` when the key is missing; std::nullopt when it is not an integer.
std::optional<int64_t> intField(const json& object, const char* key,
                                std::optional<int64_t> absent) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return absent;
    if (!it->is_number_integer()) return std::nullopt;
    return it->get<int64_t>();
}

std::string stringAt(const json& object, const json::json_pointer& pointer) {
    if (!object.contains(pointer)) return {};
    const json& value = object.at(pointer);
    return value.is_string() ? value.get<std::string>() : std::string();
}

int32_t int32At(const json& object, const json::json_pointer& pointer) {
    if (!object.contains(pointer) || !object.at(pointer).is_number()) return 0;
    return static_cast<int32_t>(object.at(pointer).get<int64_t>());
}

const QANError& noProxyError() {
    static const QANError error = loginError(kNoProxy, "未设置jsonCmd代理");
    return error;
}

const json::json_pointer kAccessToken("/user_info/access_token");
const json::json_pointer kRefreshToken("/user_info/refresh_token");

}  // namespace

bool QANMacLogin::isStillCurrent(const QANLoginInfo& sent) {
    const auto text = readLoginStr();
    if (!text || text->empty()) return false;
    const auto current = QANLoginInfo::fromJson(json::parse(*text, nullptr, false));
    return current && current->openId == sent.openId && current->loginType == sent.loginType &&
           current->accessToken == sent.accessToken && current->refreshToken == sent.refreshToken;
}

struct QANMacLogin::AuthCommand {
    const char* cmd;
    const char* failLog;            // "<failLog>: <why>"
    bool resultOnTransportFailure;  // a failed check does not count against the login
    QANError malformed;
    const char* refusalText;  // "<refusalText>, code:<code> msg:<msg>"
    const char* refusalMsgPointer;
    const char* refusalEvent;
    const char* successEvent;
    // False when a success answer lacks what it must carry.
    std::function<bool(const json&)> carriesTokens;
    // The record with the answer applied; logs what changed.
    std::function<QANLoginInfo(QANMacLogin&, const json&, const QANLoginInfo&)> apply;
    std::function<void(QANMacLogin&)> markTime;
};

void QANMacLogin::runAuthCommand(const AuthCommand& command, const QANLoginInfo& info,
                                 const QANMacLoginCompletion& completion) {
    const auto send = proxy();
    if (!send) {
        LOGIN_LOG(QANMacLogLevelError, "Error: 未设置jsonCmd代理");
        complete(completion, false, false, noProxyError());
        return;
    }
    auto malformed = [command, completion](const char* why) {
        LOGIN_LOG(QANMacLogLevelError, "%s: %s", command.failLog, why);
        complete(completion, command.resultOnTransportFailure, false, command.malformed);
    };
    auto onAnswer = [this, command, info, completion, malformed](const json& response) {
        // A missing "code" is a success: the backend leaves it out when all went well.
        const auto code = intField(response, "code", 0);
        if (!code) return malformed("no integer code");
        if (*code == 0 && !command.carriesTokens(response)) return malformed("no tokens");
        // An answer about a login that has been replaced or cleared meanwhile is stale.
        if (!isStillCurrent(info)) {
            LOGIN_LOG(QANMacLogLevelInfo, "%s result dropped: login changed", command.cmd);
            return complete(completion, false, false,
                            loginError(kLoginChanged, "login changed during the request"));
        }
        if (*code != 0) {
            LOGIN_LOG(QANMacLogLevelError, "%s: %ld", command.failLog, static_cast<long>(*code));
            const QANError error = loginError(
                *code,
                qanmac_login::format(
                    "%s, code:%ld msg:%s", command.refusalText, static_cast<long>(*code),
                    stringAt(response, json::json_pointer(command.refusalMsgPointer)).c_str()));
            sendNotification(command.refusalEvent);
            return complete(completion, false, true, error);
        }
        if (!saveLoginStr(command.apply(*this, response, info).toJson().dump())) {
            return complete(completion, false, false,
                            loginError(kNotStored, "the login could not be stored"));
        }
        command.markTime(*this);
        complete(completion, true, false);
        sendNotification(command.successEvent);
    };
    const json body = {{"userInfo",
                        {{"openId", info.openId},
                         {"refreshToken", info.refreshToken},
                         {"accessToken", info.accessToken},
                         {"loginType", info.loginType}}}};
    send(
        command.cmd, body,
        [onAnswer, malformed](const std::optional<json>& response) {
            if (response && response->is_object()) {
                onAnswer(*response);
            } else {
                malformed("responseObj为空");
            }
        },
        [command, completion](const QANError& error) {
            LOGIN_LOG(QANMacLogLevelError, "%s: %s", command.failLog, error.message.c_str());
            complete(completion, command.resultOnTransportFailure, false, error);
        });
}

void QANMacLogin::refreshAccessToken(const QANLoginInfo& info,
                                     const QANMacLoginCompletion& completion) {
    static const AuthCommand command{
        "qanmac_refresh_token",
        "refresh token fail",
        false,
        loginError(kMalformedRefresh, "refresh_token响应数据格式异常"),
        "refresh token fail",
        "/data/msg",
        "refreshTokenFail",
        "refreshToken",
        [](const json& response) {
            return !stringAt(response, kAccessToken).empty() &&
                   !stringAt(response, kRefreshToken).empty();
        },
        [](QANMacLogin& login, const json& response, const QANLoginInfo& sent) {
            QANLoginInfo updated = sent;
            updated.accessToken = stringAt(response, kAccessToken);
            updated.refreshToken = stringAt(response, kRefreshToken);
            updated.expireTime =
                static_cast<double>(login.getCurSystemTimeBySec() +
                                    int32At(response, json::json_pointer("/user_info/expires_in")));
            LOGIN_LOG(QANMacLogLevelInfo, "qanmac_refresh_token access_token %s",
                      updated.accessToken == sent.accessToken ? "same" : "changed");
            LOGIN_LOG(QANMacLogLevelInfo, "qanmac_refresh_token refresh_token %s",
                      updated.refreshToken == sent.refreshToken ? "same" : "changed");
            return updated;
        },
        [](QANMacLogin& login) { login.updateLastRefrshTime(login.getCurSystemTimeBySec()); }};
    runAuthCommand(command, info, completion);
}

void QANMacLogin::svrCheckLogin(const QANLoginInfo& info, const QANMacLoginCompletion& completion) {
    static const AuthCommand command{
        "qanmac_check_login", "check login fail", true,
        loginError(kMalformedCheck, "svr_check响应数据格式异常"), "svr check fail", "/msg",
        "checkLoginFail", "checkLogin",
        // An empty access token stored as the answer would end the login on the next read.
        [](const json& response) { return !stringAt(response, kAccessToken).empty(); },
        [](QANMacLogin&, const json& response, const QANLoginInfo& sent) {
            QANLoginInfo updated = sent;
            updated.accessToken = stringAt(response, kAccessToken);
            LOGIN_LOG(QANMacLogLevelInfo, "qanmac_check_login access_token %s",
                      updated.accessToken == sent.accessToken ? "same" : "changed");
            return updated;
        },
        [](QANMacLogin& login) { login.updateLastCheckTime(); }};
    runAuthCommand(command, info, completion);
}

void QANMacLogin::refreshToken() {
    LOGIN_LOG(QANMacLogLevelInfo, "refreshToken");
    const QANLoginInfo info = getCurLoginInfo();
    if (!info.checkLoginInfo()) return;
    refreshAccessToken(info, [this](bool result, bool needLogout, const QANError& error) {
        LOGIN_LOG(QANMacLogLevelInfo, "refreshToken result:%d, needLogout:%d, msg:%s", result,
                  needLogout, error.message.c_str());
        if (!result && needLogout) {
            logout(qanmac_login::format("refreshToken: %ld, %s", static_cast<long>(error.code),
                                        error.message.c_str()));
        }
    });
}

void QANMacLogin::updateUserNickHead() {
    const QANLoginInfo info = getCurLoginInfo();
    const auto send = proxy();
    if (!send) {
        LOGIN_LOG(QANMacLogLevelError, "Error: 未设置jsonCmd代理");
        return;
    }
    send(
        "qanmac_get_user_info", json::object(),
        [this, info](const std::optional<json>& response) {
            if (!response || !response->is_object()) {
                LOGIN_LOG(QANMacLogLevelInfo, "updateUserNickHead fail:%s",
                          "svr_check响应数据格式异常");
                return;
            }
            const auto ret = intField(*response, "ret", 0);
            if (!ret || *ret != 0) {
                LOGIN_LOG(QANMacLogLevelInfo, "updateUserNickHead fail:%s",
                          qanmac_login::format(
                              "svr check fail,code:%ld msg:%s", static_cast<long>(ret.value_or(-1)),
                              stringAt(*response, json::json_pointer("/msg")).c_str())
                              .c_str());
                sendNotification("updateUserInfoFail");
                return;
            }
            // Applied to the login as stored now, so a refresh that landed meanwhile keeps its
            // tokens; a login that changed hands gets nothing.
            const auto text = readLoginStr();
            auto current = text && !text->empty()
                               ? QANLoginInfo::fromJson(json::parse(*text, nullptr, false))
                               : std::nullopt;
            if (!info.checkLoginInfo() || !current || current->openId != info.openId ||
                current->loginType != info.loginType) {
                LOGIN_LOG(QANMacLogLevelInfo, "updateUserNickHead dropped: login changed");
                return;
            }
            const std::string head = stringAt(*response, json::json_pointer("/head_img_url"));
            const std::string nick = stringAt(*response, json::json_pointer("/nick_name"));
            if (!head.empty()) current->headImg = head;
            if (!nick.empty()) current->nickName = nick;
            if (!saveLoginStr(current->toJson().dump())) return;
            LOGIN_LOG(QANMacLogLevelInfo, "updateUserNickHead succ, nickName:%s, headImgUrl:%s",
                      current->nickName.c_str(), current->headImg.c_str());
            sendNotification("updateUserInfo");
        },
        [](const QANError& error) {
            LOGIN_LOG(QANMacLogLevelInfo, "updateUserNickHead fail:%s", error.message.c_str());
        });
}
