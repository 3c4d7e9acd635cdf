// Another process of the same user for the cross-process login test. It sets up the facades as
// a program does, logs in through the shared facade and then stays on the bus until its
// standard input closes: a signal whose sender has left cannot be checked and is dropped.

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"

int main() {
    QANMacLog::setupIsRelease(false, "loginpeer", "", QANMacLogLevelInfo, true);
    QANMacTessel::setupIsRelease(false, "", "");
    const nlohmann::json handOver = {
        {"openId", "o"}, {"accessToken", "AT1"}, {"refreshToken", "RT1"}, {"loginType", "NV"}};
    QANMacLogin::sharedInstance().onLoginSuccWithLoginInfo(handOver);
    char c = 0;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}
