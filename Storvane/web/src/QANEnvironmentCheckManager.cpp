#include "StorvaneWeb/QANEnvironmentCheckManager.h"

#include "KestromEnv/QANEnvInfo.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacHttp/QANMacHttpErrors.h"
#include "QANMacHttp/QANMacJsonCmdRequest.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/dispatch/main_loop.h"

#define CHECK_LOG(level, ...) \
    QANMacLogC_Logf(level, "QANEnvironmentCheckManager", __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

// Launch-time check, made by the store itself.
constexpr int kRequestSourceLaunch = 0;
constexpr int kCheckTimingLaunch = 0;

void finish(const QANEnvironmentCheckManager::Completion& completion, bool passed) {
    qan::dispatch::mainQueue().async([completion, passed] {
        if (completion) completion(passed);
    });
}

}  // namespace

QANEnvironmentCheckManager& QANEnvironmentCheckManager::sharedManager() {
    static QANEnvironmentCheckManager manager;
    return manager;
}

bool QANEnvironmentCheckManager::passesHardCheck(const nlohmann::json& answer) {
    if (!answer.is_object()) return true;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object()) return true;
    const auto allowed = [&](const char* key) {
        const auto value = data->find(key);
        return value == data->end() || !value->is_boolean() || value->get<bool>();
    };
    return allowed("is_cpu_allowed") && allowed("is_sys_version_allowed");
}

void QANEnvironmentCheckManager::performAppLaunchHardCheckWithCompletion(Completion completion) {
    const nlohmann::json body = {{"env_info", envInfo_ ? envInfo_() : QANEnvInfo::getDefaultInfo()},
                                 {"req_source", kRequestSourceLaunch},
                                 {"check_timing", kCheckTimingLaunch}};
    auto request = QANMacJsonCmdRequest::initV3WithApi("qanmac_device_hard_check", body);
    QANMacHttp& client = client_ ? *client_ : QANMacHttp::sharedInstance();
    client.sendQANJsonCmd(
        request,
        [completion](const std::shared_ptr<QANMacJsonCmdResponse>& response) {
            const bool passed = response ? passesHardCheck(response->responseObject) : true;
            CHECK_LOG(2, "hard check answered, passed=%d", passed ? 1 : 0);
            finish(completion, passed);
        },
        [completion](const QANError& error) {
            // A refusal by the backend is its decision; anything else leaves it undecided.
            const bool refused = error.domain == QANMacHttpErrorDomainAcc;
            CHECK_LOG(refused ? 3 : 2, "hard check failed (%@ %lld): %@", error.domain.c_str(),
                      static_cast<long long>(error.code), refused ? "refused" : "launch goes on");
            finish(completion, !refused);
        });
}
