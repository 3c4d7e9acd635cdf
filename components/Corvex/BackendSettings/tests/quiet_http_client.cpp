#include "quiet_http_client.h"

#include <string>

namespace corvex::backend::testing {

std::unique_ptr<QANMacHttp> makeQuietHttpClient() {
    QANMacHttpEnvironment env;
    env.intConfig = [](const std::string&, int64_t defaultValue) { return defaultValue; };
    env.readEnvType = [] { return int64_t{0}; };
    env.writeEnvType = [](int64_t) {};
    env.sentu36 = [] { return std::string(); };
    env.currentLogin = [] { return QANLoginInfo{}; };
    env.reportEvent = [](const std::string&, const nlohmann::json&) {};
    return std::make_unique<QANMacHttp>(std::move(env));
}

}  // namespace corvex::backend::testing
