#include "KestromEnv/QANAppConfigManager.h"

#include <atomic>
#include <cstdio>
#include <memory>

#include "KestromEnv/QANAppConfigResponseParser.h"
#include "KestromEnv/QANEnvInfo.h"
#include "KestromEnv/QANSettingsImpl.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLog/QANMacLogC.h"
#include "qan/dispatch/after.h"
#include "qan/dispatch/main_loop.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace {

constexpr const char* kTag = "QANAppConfigManager";
constexpr const char* kProductFolder = "com.velmora.qanmac";

#define CONFIG_LOG(level, ...) \
    QANMacLogC_Logf(level, kTag, __FILE__, __func__, __LINE__, __VA_ARGS__)
#define CONFIG_INFO(...) CONFIG_LOG(2, __VA_ARGS__)

QANAppConfigManager::CommandSender backendSender() {
    return [](const nlohmann::json& body, auto success, auto failure) {
        auto request = QANMacJsonCmdRequest::initV3WithApi(QANAppConfigManager::kApiName, body);
        QANMacHttp::sharedInstance().sendQANJsonCmd(
            request,
            [success](const std::shared_ptr<QANMacJsonCmdResponse>& response) {
                nlohmann::json headers = nlohmann::json::object();
                if (auto type = response->headerValueForKey("Content-Type")) {
                    headers["Content-Type"] = *type;
                }
                success(response->responseObject, headers);
            },
            failure);
    };
}

}  // namespace

QANAppConfigManager& QANAppConfigManager::sharedInstance() {
    static QANAppConfigManager* manager = new QANAppConfigManager(Environment{});
    return *manager;
}

QANAppConfigManager::QANAppConfigManager(Environment environment) : env_(std::move(environment)) {
    if (!env_.send) env_.send = backendSender();
    if (!env_.requestTimeoutSec) {
        env_.requestTimeoutSec = [] {
            return QANMacLoderoConfig::sharedInstance().intValueWithKey(
                "key_open_app_request_timeout_sec", 3);
        };
    }
    if (!env_.envInfo) env_.envInfo = [] { return QANEnvInfo::getDefaultInfo(); };
    if (!env_.after) {
        env_.after = [](std::chrono::seconds delay, std::function<void()> task) {
            qan::dispatch::after(delay, qan::dispatch::mainQueue(), std::move(task));
        };
    }
    if (env_.applicationSupport.empty()) env_.applicationSupport = qan::paths::dataHome();
}

QANSettingsImpl& QANAppConfigManager::settings() {
    return env_.settings ? *env_.settings : QANSettingsImpl::sharedInstance();
}

qan::dispatch::Queue& QANAppConfigManager::mainQueue() {
    return env_.mainQueue ? *env_.mainQueue : qan::dispatch::mainQueue();
}

nlohmann::json QANAppConfigManager::getRequestEnvInfo() { return env_.envInfo(); }

void QANAppConfigManager::getConfigFromHTTP(const std::vector<std::string>& packageNames,
                                            Completion complete) {
    auto called = std::make_shared<std::atomic<bool>>(false);
    auto guardedComplete = [called, complete](bool success) {
        if (called->exchange(true)) {
            CONFIG_INFO("getConfigFromHTTP: has called out complete, skip.");
            return;
        }
        CONFIG_INFO("getConfigFromHTTP: call out complete, success = %@", success ? "YES" : "NO");
        if (complete) complete(success);
    };

    std::lock_guard lock(requestMutex_);
    int64_t timeout = env_.requestTimeoutSec();
    CONFIG_INFO("getConfigFromHTTP: requestTimeoutSec = %d", static_cast<int>(timeout));
    qan::dispatch::Queue* queue = &mainQueue();
    sendConfigRequest(packageNames, [queue, guardedComplete](bool success) {
        CONFIG_INFO("getConfigFromHTTP: sendConfigRequest complete: %@",
                    success ? "success" : "failure");
        queue->async([guardedComplete, success] {
            CONFIG_INFO("getConfigFromHTTP: sendConfigRequest safeComplete called.");
            guardedComplete(success);
        });
    });
    int effective = timeout >= 2 ? static_cast<int>(timeout) : 1;
    CONFIG_INFO("getConfigFromHTTP: dispatch_after effectiveTimeout = %d", effective);
    env_.after(std::chrono::seconds(effective), [guardedComplete] {
        CONFIG_INFO("getConfigFromHTTP: dispatch_after complete.");
        guardedComplete(false);
    });
}

void QANAppConfigManager::sendConfigRequest(const std::vector<std::string>& packageNames,
                                            Completion complete) {
    nlohmann::json body = {
        {"android", "Android13"}, {"env_info", getRequestEnvInfo()}, {"groups", packageNames}};
    env_.send(
        body,
        [this, packageNames, complete](const nlohmann::json& response,
                                       const nlohmann::json& headers) {
            CONFIG_INFO("AppConfig onJsonCmdResponse:%@", response.dump().c_str());
            auto type = headers.find("Content-Type");
            std::string contentType =
                type != headers.end() && type->is_string() ? type->get<std::string>() : "(null)";
            CONFIG_INFO("AppConfig onJsonCmdResponse headers:%@, content-type:%@",
                        headers.dump().c_str(), contentType.c_str());
            handleConfigResponse(response, packageNames);
            if (complete) complete(true);
        },
        [complete](const QANError& error) {
            CONFIG_LOG(4, "AppConfig onJsonCmdFail: errCode:%ld, error:%@",
                       static_cast<long>(error.code), error.message.c_str());
            if (complete) complete(false);
        });
}

void QANAppConfigManager::handleConfigResponse(const nlohmann::json& response,
                                               const std::vector<std::string>& packageNames) {
    QANAppConfigResponseParser parser(response);
    for (const auto& packageName : packageNames) {
        if (auto document = parser.configFileForPackage(packageName)) {
            saveConfigFile(*document, packageName);
        }
        if (auto document = parser.appConfigJSONForPackage(packageName)) {
            saveAppConfigJson(*document, packageName);
        }
    }
}

template <class Record>
void QANAppConfigManager::saveDocument(const nlohmann::json& document,
                                       const std::string& packageName, const char* key,
                                       const char* logFormat,
                                       std::map<std::string, Record>& cache) {
    CONFIG_INFO(logFormat, document.dump().c_str(), packageName.c_str());
    if (auto record = QANBaseModel::modelWithJSON<Record>(document)) {
        std::lock_guard lock(cacheMutex_);
        cache.insert_or_assign(packageName, std::move(*record));
    }
    settings().setValue(document, key, packageName);
}

void QANAppConfigManager::saveConfigFile(const nlohmann::json& document,
                                         const std::string& packageName) {
    saveDocument(document, packageName, kConfigFileKey, "configFile配置文件：%@ -- %@",
                 configFileDict_);
}

void QANAppConfigManager::saveAppConfigJson(const nlohmann::json& document,
                                            const std::string& packageName) {
    saveDocument(document, packageName, kAppConfigJsonKey, "appConfigJson配置文件：%@ -- %@",
                 appConfigJsonDict_);
}

bool QANAppConfigManager::useLocalConfig() {
    auto value = settings().globalValueForKey(kUseLocalConfigKey);
    if (!value) return false;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number()) return value->get<double>() != 0;
    return false;
}

template <class Record>
std::optional<Record> QANAppConfigManager::recordForPackage(const std::string& packageName,
                                                            const char* key,
                                                            std::map<std::string, Record>& remote,
                                                            std::map<std::string, Record>& local,
                                                            const char* noCacheLine) {
    if (useLocalConfig()) {
        auto file = getDictFromJsonFile(getMainBundleDir() / (packageName + ".json"));
        if (std::string(key) == kConfigFileKey) std::fprintf(stderr, "使用本地配置文件\n");
        {
            std::lock_guard lock(cacheMutex_);
            if (auto cached = local.find(packageName); cached != local.end()) return cached->second;
        }
        if (file) {
            std::fprintf(stderr, "%s\n", noCacheLine);
            auto confJson = file->find("conf_json");
            std::optional<nlohmann::json> list;
            if (confJson != file->end() && confJson->is_string()) {
                list = QANAppConfigResponseParser::parseArrayString(confJson->get<std::string>());
            }
            if (list && list->is_array()) {
                for (const auto& entry : *list) {
                    if (!entry.is_object()) continue;
                    auto entryKey = entry.find("key");
                    if (entryKey == entry.end() || *entryKey != key) continue;
                    auto value = entry.find("value");
                    std::optional<nlohmann::json> document;
                    if (value != entry.end() && value->is_string()) {
                        document =
                            QANAppConfigResponseParser::parseJsonString(value->get<std::string>());
                    }
                    auto record =
                        document ? QANBaseModel::modelWithJSON<Record>(*document) : std::nullopt;
                    if (!record) break;
                    std::lock_guard lock(cacheMutex_);
                    local.insert_or_assign(packageName, *record);
                    return record;
                }
            }
        }
    }
    {
        std::lock_guard lock(cacheMutex_);
        if (auto cached = remote.find(packageName); cached != remote.end()) return cached->second;
    }
    auto stored = settings().valueForKey(key, packageName);
    if (!stored) return std::nullopt;
    return QANBaseModel::modelWithJSON<Record>(*stored);
}

std::optional<QANConfigFile> QANAppConfigManager::configFileForPackageName(
    const std::string& packageName) {
    return recordForPackage(packageName, kConfigFileKey, configFileDict_, localConfigFileDict_,
                            "无缓存，加载本地文件");
}

std::optional<QANAppConfigJSON> QANAppConfigManager::appConfigForPackageName(
    const std::string& packageName) {
    return recordForPackage(packageName, kAppConfigJsonKey, appConfigJsonDict_,
                            localAppConfigJsonDict_,
                            "使用本地appConfigJSON配置文件且无缓存，加载本地文件");
}

std::optional<std::string> QANAppConfigManager::recommendAspectRatioForPackage(
    const std::string& packageName) {
    auto config = appConfigForPackageName(packageName);
    if (!config || !config->aspectRatio || config->aspectRatio->size() < 2) return std::nullopt;
    return describeJSONValue((*config->aspectRatio)[0]) + ":" +
           describeJSONValue((*config->aspectRatio)[1]);
}

std::optional<int64_t> QANAppConfigManager::recommendResolutionIndexForPackage(
    const std::string& packageName) {
    auto config = appConfigForPackageName(packageName);
    if (!config || !config->defaultPhysicalResolution) return std::nullopt;
    int64_t position = config->defaultPhysicalResolution->integerValue();
    if (position <= 0) return std::nullopt;
    auto labels = static_cast<int64_t>(QANSettingsDefine::defaultResolutionLabels().size());
    if (position > labels) {
        CONFIG_INFO("推荐清晰度下发值超出范围：%@",
                    config->defaultPhysicalResolution->description().c_str());
        return std::nullopt;
    }
    return position - 1;
}

int32_t QANAppConfigManager::rotationForPackage(const std::string& packageName) {
    auto config = appConfigForPackageName(packageName);
    if (!config || !config->rotation) {
        CONFIG_INFO("未读到方向配置");
        return -1;
    }
    return config->rotation->integerValue() == 3 ? 0 : 1;
}

std::vector<nlohmann::json> QANAppConfigManager::aspectRatioLabelsForPackage(
    const std::string& packageName) {
    auto config = appConfigForPackageName(packageName);
    if (config && config->selectableAspectRatio) return *config->selectableAspectRatio;
    const auto& labels = QANSettingsDefine::defaultAspectRatioLabels();
    return std::vector<nlohmann::json>(labels.begin(), labels.end());
}

int64_t QANAppConfigManager::disableOrientationForPackage(const std::string& packageName) {
    auto config = appConfigForPackageName(packageName);
    if (!config || !config->disableOrientation) {
        CONFIG_INFO("未读到是否禁用应用旋转方向的配置");
        return 0;
    }
    return config->disableOrientation->integerValue();
}

bool QANAppConfigManager::enableUseFakeCameraForPackage(const std::string& packageName) {
    auto config = configFileForPackageName(packageName);
    return config && config->isUseFakeCamera && config->isUseFakeCamera->boolValue();
}

float QANAppConfigManager::screenDimensionForPackage(const std::string& packageName) {
    auto config = appConfigForPackageName(packageName);
    float dimension = config && config->screenDimension
                          ? static_cast<float>(config->screenDimension->doubleValue())
                          : kDefaultScreenDimension;
    CONFIG_INFO("获取屏幕尺寸：%f", static_cast<double>(dimension));
    return dimension;
}

std::optional<nlohmann::json> QANAppConfigManager::getDictFromJsonFile(
    const std::optional<std::filesystem::path>& file) {
    if (!file || file->empty() || file->string().front() != '/') {
        std::fprintf(stderr, "Error: Invalid file URL:%s\n", file ? file->c_str() : "(null)");
        return std::nullopt;
    }
    std::string text, error;
    if (qan::fileio::readWholeFile(*file, text, error) != qan::fileio::ReadOutcome::Read) {
        std::fprintf(stderr, "Error reading JSON file: %s\n",
                     error.empty() ? "no such file" : error.c_str());
        return std::nullopt;
    }
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded()) {
        std::fprintf(stderr, "Error parsing JSON: %s\n", file->c_str());
        return std::nullopt;
    }
    if (!value.is_object()) {
        std::fprintf(stderr, "Error: JSON root object is not a dictionary\n");
        return std::nullopt;
    }
    return value;
}

std::filesystem::path QANAppConfigManager::getMainBundleDir() const {
    return env_.applicationSupport / kProductFolder;
}

void QANAppConfigManager::removeLoacalConfigCache(const std::string& packageName) {
    std::lock_guard lock(cacheMutex_);
    localConfigFileDict_.erase(packageName);
    localAppConfigJsonDict_.erase(packageName);
}
