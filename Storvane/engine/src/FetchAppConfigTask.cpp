#include "StorvaneEngine/FetchAppConfigTask.h"

#include "KestromEnv/QANAppConfigManager.h"
#include "QANMacLog/QANMacLogC.h"
#include "StorvanePackages/QANApkPackage.h"
#include "qan/uuid/uuid.h"

#define TASK_LOG(...) \
    QANMacLogC_Logf(2, "FetchAppConfigTask", __FILE__, __func__, __LINE__, __VA_ARGS__)

std::string FetchAppConfigTask::generateId() { return qan::uuid::randomUpperCase(); }

FetchAppConfigTask::FetchAppConfigTask(std::string identifier)
    : FetchAppConfigTask(std::move(identifier), Environment{}) {}

FetchAppConfigTask::FetchAppConfigTask(std::string identifier, Environment environment)
    : identifier_(std::move(identifier)), env_(std::move(environment)) {
    if (!env_.package) env_.package = &QANApkPackage::shared();
    if (!env_.fetchConfig) {
        env_.fetchConfig = [](const std::vector<std::string>& names,
                              std::function<void(bool)> complete) {
            QANAppConfigManager::sharedInstance().getConfigFromHTTP(names, std::move(complete));
        };
    }
}

void FetchAppConfigTask::executeTaskWithCompletion(Completion completion) {
    TASK_LOG("fetch app config begin");
    std::vector<std::string> names;
    for (const InstallApkInfo& app : env_.package->getRecentAppsInEngineFromInstalledMaps(0)) {
        names.push_back(app.pkgName);
    }
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    TASK_LOG("fetch app config packageNames: (%@)", joined.c_str());
    env_.fetchConfig(names, [completion = std::move(completion)](bool success) {
        TASK_LOG("fetch app config end");
        if (completion) completion(success, std::nullopt);
    });
}
