#pragma once
// Whether a user is logged in to the store account, and who: every call asks the SDK's login
// service afresh, so a login or logout in another program shows at the next call.
//
//   if (QANUserInfo::isLogin()) greet(QANUserInfo::nickName().value_or(""));
//
// A stored record that is incomplete (unknown login kind, an empty open id or token) counts
// as logged out. Each accessor gives nothing when nobody is logged in.

#include <optional>
#include <string>

#include "QANMacLogin/QANLoginInfo.h"
#include "QANMacLogin/QANMacLogin.h"

class QANUserInfo {
  public:
    static std::optional<QANLoginInfo> getCurLoginInfo(
        QANMacLogin& login = QANMacLogin::sharedInstance());
    static bool isLogin(QANMacLogin& login = QANMacLogin::sharedInstance());
    static std::optional<std::string> appId(QANMacLogin& login = QANMacLogin::sharedInstance());
    static std::optional<std::string> loginType(QANMacLogin& login = QANMacLogin::sharedInstance());
    static std::optional<std::string> openId(QANMacLogin& login = QANMacLogin::sharedInstance());
    static std::optional<std::string> nickName(QANMacLogin& login = QANMacLogin::sharedInstance());
    static std::optional<std::string> headImg(QANMacLogin& login = QANMacLogin::sharedInstance());
};
