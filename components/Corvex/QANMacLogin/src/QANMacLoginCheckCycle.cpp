#include <cstdlib>

#include "LoginLog.h"
#include "QANMacLogin/QANMacLogin.h"

namespace {

constexpr int64_t kKCTokenLifeSecs = 2592000;
constexpr int64_t kNVTokenLifeSecs = 7200;
constexpr int64_t kLaunchCheckSecs = 60;
constexpr int64_t kCheckSecs = 600;

}  // namespace

bool QANMacLogin::isAccessTokenExpired(const QANLoginInfo& info, bool /*isLaunch*/) {
    const int64_t last = getLastRefreshTime();
    if (last < 1) {
        LOGIN_LOG(QANMacLogLevelInfo, "isAccessTokenExpired lastRefreshTime <= 0, do refresh");
        return true;
    }
    // Either direction: a refresh time in the future means the clock moved, so refresh.
    const int64_t distance = std::llabs(getCurSystemTimeBySec() - last);
    if (info.isKCLogin() || info.isNVLogin()) {
        const bool expired = distance > (info.isKCLogin() ? kKCTokenLifeSecs : kNVTokenLifeSecs);
        LOGIN_LOG(QANMacLogLevelInfo, "isAccessTokenExpired: %d, %s", expired,
                  info.loginType.c_str());
        return expired;
    }
    LOGIN_LOG(QANMacLogLevelInfo, "isAccessTokenExpired unknown type:%s", info.loginType.c_str());
    return false;
}

bool QANMacLogin::isNeedSvrCheck(const QANLoginInfo& /*info*/, bool isLaunch) {
    const int64_t last = getLastCheckTime();
    if (last < 1) {
        LOGIN_LOG(QANMacLogLevelInfo, "isNeedSvrCheck lastCheckTime <= 0, do check");
        return true;
    }
    const bool due =
        std::llabs(getCurSystemTimeBySec() - last) > (isLaunch ? kLaunchCheckSecs : kCheckSecs);
    LOGIN_LOG(QANMacLogLevelInfo, "isNeedSvrCheck: %d, isLaunch:%d", due, isLaunch);
    return due;
}

void QANMacLogin::checkOnceWithCompletion(const QANMacLoginCompletion& completion, bool isLaunch) {
    const auto text = readLoginStr();
    if (text && text->empty()) {
        if (completion) completion(false, false, QANError{kErrorDomain, -1, "无登录信息"});
        return;
    }
    const QANLoginInfo info = getCurLoginInfo();
    if (!info.checkLoginInfo()) {
        if (completion) completion(false, false, QANError{kErrorDomain, -1, "未登录"});
        return;
    }
    if (isAccessTokenExpired(info, isLaunch)) {
        refreshAccessToken(info, completion);
    } else if (isNeedSvrCheck(info, isLaunch)) {
        svrCheckLogin(info, completion);
    } else if (completion) {
        completion(false, false, QANError{kErrorDomain, -2, "不需要刷新"});
    }
}

void QANMacLogin::startPeriodCheckTask(int64_t delaySecs, bool isLaunch) {
    LOGIN_LOG(QANMacLogLevelInfo, "startPeriodCheckTask: delaySecs=%ld, isLaunch:%d",
              static_cast<long>(delaySecs), isLaunch);
    if (delaySecs < 1) {
        doCheckOnce(isLaunch);
    } else {
        env_.schedule(delaySecs, [this, isLaunch, cycle = checkCycle_.load()] {
            if (cycle == checkCycle_.load()) doCheckOnce(isLaunch);
        });
    }
}

void QANMacLogin::doCheckOnce(bool isLaunch) {
    LOGIN_LOG(QANMacLogLevelInfo, "doCheckOnce isLaunch:%d", isLaunch);
    checkOnceWithCompletion(
        [this, cycle = checkCycle_.load()](bool result, bool needLogout, const QANError& error) {
            if (cycle != checkCycle_.load()) return;
            LOGIN_LOG(QANMacLogLevelInfo, "doCheckOnce result:%d, needLogout:%d, msg:%s", result,
                      needLogout, error.message.c_str());
            if (!result && needLogout) {
                logout(qanmac_login::format("doCheckOnce:%ld,%s", static_cast<long>(error.code),
                                            error.message.c_str()));
            }
            startPeriodCheckTask(kCheckIntervalSecs, false);
        },
        isLaunch);
}
