#include "KestromSysInfo/QANUserInfo.h"

namespace {

template <class Field>
std::optional<std::string> fieldOf(QANMacLogin& login, Field field) {
    auto info = QANUserInfo::getCurLoginInfo(login);
    if (!info) return std::nullopt;
    return field(*info);
}

}  // namespace

std::optional<QANLoginInfo> QANUserInfo::getCurLoginInfo(QANMacLogin& login) {
    QANLoginInfo info = login.getCurLoginInfo();
    if (!info.checkLoginInfo()) return std::nullopt;
    return info;
}

bool QANUserInfo::isLogin(QANMacLogin& login) { return getCurLoginInfo(login).has_value(); }

std::optional<std::string> QANUserInfo::appId(QANMacLogin& login) {
    return fieldOf(login, [](const QANLoginInfo& info) { return info.appId; });
}

std::optional<std::string> QANUserInfo::loginType(QANMacLogin& login) {
    return fieldOf(login, [](const QANLoginInfo& info) { return info.loginType; });
}

std::optional<std::string> QANUserInfo::openId(QANMacLogin& login) {
    return fieldOf(login, [](const QANLoginInfo& info) { return info.openId; });
}

std::optional<std::string> QANUserInfo::nickName(QANMacLogin& login) {
    return fieldOf(login, [](const QANLoginInfo& info) { return info.nickName; });
}

std::optional<std::string> QANUserInfo::headImg(QANMacLogin& login) {
    return fieldOf(login, [](const QANLoginInfo& info) { return info.headImg; });
}
