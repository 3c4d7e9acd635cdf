#include "QANMacHttp/QANMacHttpEnvironment.h"

#include <random>

#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"

QANMacHttpEnvironment QANMacHttpEnvironment::system() {
    QANMacHttpEnvironment env;
    env.intConfig = [](const std::string& key, int64_t defaultValue) {
        return QANMacLoderoConfig::sharedInstance().intValueWithKey(key, defaultValue);
    };
    env.readEnvType = [] {
        return QANMacTessel::publicTessel().getInt64ForKey(std::string(QANMacJsonCmdEnvTypeKey));
    };
    env.writeEnvType = [](int64_t value) {
        QANMacTessel::publicTessel().setInt64(value, std::string(QANMacJsonCmdEnvTypeKey));
    };
    env.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    env.currentLogin = [] { return QANMacLogin::sharedInstance().getCurLoginInfo(); };
    env.reportEvent = [](const std::string& eventCode, const nlohmann::json& data) {
        QANMacDataReport::sharedInstance().reportEventCode(eventCode, data);
    };
    return env;
}

QANMacHttpEnvironment QANMacHttpEnvironment::standalone() {
    QANMacHttpEnvironment env;
    env.intConfig = [](const std::string&, int64_t defaultValue) { return defaultValue; };
    env.readEnvType = [] { return int64_t{0}; };
    env.writeEnvType = [](int64_t) {};
    env.sentu36 = [] { return std::string(); };
    env.currentLogin = [] { return QANLoginInfo{}; };
    env.reportEvent = [](const std::string&, const nlohmann::json&) {};
    return env;
}
