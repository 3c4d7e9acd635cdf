#include "StorvaneApp/QANRoutes.h"

#include <cctype>
#include <charconv>
#include <chrono>
#include <exception>
#include <mutex>

#include "KestromApps/QANWorkspace.h"
#include "KestromReport/QANJXDataReport.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "RoutesEnvironment.h"
#include "StoreLog.h"
#include "StorvaneApp/StoreShell.h"
#include "StorvaneDownloadButton/QANLocalInstall.h"

namespace {

constexpr const char* kTag = "QANRoutes";

std::mutex& environmentMutex() {
    static std::mutex mutex;
    return mutex;
}

QANRoutes::Environment& installed() {
    static QANRoutes::Environment environment;
    return environment;
}

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string valueText(const nlohmann::json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::string shortestDouble(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

}  // namespace

namespace storvane::app {

QANRoutes::Environment routesEnvironment() {
    QANRoutes::Environment env;
    {
        std::lock_guard lock(environmentMutex());
        env = installed();
    }
    if (!env.openOwnURLs) {
        env.openOwnURLs = [](const std::vector<std::string>& urls) {
            STORE_LOG_WARN(kTag, "no URL handling yet, %zu URL(s) dropped", urls.size());
        };
    }
    if (!env.openInBrowser) {
        env.openInBrowser = [](const std::string& url) {
            QANWorkspace::shared()->openURL(url, std::nullopt, {}, {});
        };
    }
    if (!env.storePageHosts) env.storePageHosts = [] { return std::vector<std::string>(); };
    if (!env.remoteSwitch) {
        env.remoteSwitch = [](const std::string& key, bool defaultValue) {
            return QANMacLoderoConfig::sharedInstance().isSwitchOn(key, defaultValue);
        };
    }
    if (!env.nowMs) {
        env.nowMs = [] {
            return std::chrono::duration<double, std::milli>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!env.cleanFeatures) env.cleanFeatures = QANCleanFeatureConfigManager::currentFeatures;
    return env;
}

}  // namespace storvane::app

using storvane::app::routesEnvironment;

void QANRoutes::setEnvironment(Environment environment) {
    std::lock_guard lock(environmentMutex());
    installed() = std::move(environment);
}

void QANRoutes::resetEnvironment() { setEnvironment({}); }

RouteMatcher& QANRoutes::routes() { return RouteMatcher::routesForScheme("qan"); }

bool QANRoutes::canRouteURL(const std::string& url) {
    const std::optional<StoreURL> parsed = StoreURL::parse(url);
    return parsed && parsed->scheme == "qan" && routes().hasRouteForURL(*parsed);
}

bool QANRoutes::routeURL(const std::string& url, RouteOrigin origin) {
    STORE_LOG_INFO(kTag, "尝试路由URL: %@", url.c_str());
    const std::optional<StoreURL> parsed = StoreURL::parse(url);
    const bool routed = parsed && parsed->scheme == "qan" && routes().route(*parsed, origin);
    STORE_LOG_INFO(kTag, "路由结果: %@, URL: %@", routed ? "YES" : "NO", url.c_str());
    return routed;
}

bool QANRoutes::checkSilentModeFromURLs(const std::vector<std::string>& urls) {
    for (const std::string& text : urls) {
        const std::optional<StoreURL> url = StoreURL::parse(text);
        if (!url || url->scheme != "qan") continue;
        for (const auto& [name, value] : url->rawQueryItems()) {
            if (percentDecoded(name).value_or(name) != "silent" || !value) continue;
            const std::string decoded = lower(percentDecoded(*value).value_or(*value));
            if (decoded == "1" || decoded == "true") return true;
        }
    }
    return false;
}

std::optional<std::string> QANRoutes::urlWithModule(const std::string& module,
                                                    const std::string& cmd,
                                                    const nlohmann::json& params) {
    if (module.empty() || cmd.empty()) {
        STORE_LOG_ERROR(kTag, "urlWithModule 参数无效，host: %@, cmd: %@", module.c_str(),
                        cmd.c_str());
        return std::nullopt;
    }
    std::string url = "qan://" + module + "/" + cmd;
    if (params.is_object() && !params.empty()) {
        char separator = '?';
        for (const auto& [name, value] : params.items()) {
            url += separator;
            url += percentEncodedQueryComponent(name) + "=" +
                   percentEncodedQueryComponent(valueText(value));
            separator = '&';
        }
    }
    return url;
}

void QANRoutes::routeURLWithModule(const std::string& module, const std::string& cmd,
                                   const std::optional<std::string>& source,
                                   const std::optional<nlohmann::json>& params) {
    const Environment env = routesEnvironment();
    nlohmann::json copy =
        params && params->is_object() ? *params : nlohmann::json(nlohmann::json::object());
    copy["source"] = source.value_or("");
    copy["t0"] = shortestDouble(env.nowMs());
    if (!copy.contains("call_type")) copy["internal_route"] = "1";
    if (const std::optional<std::string> url = urlWithModule(module, cmd, copy)) {
        env.openOwnURLs({*url});
    }
}

void QANRoutes::routeToSearchResultWithQuery(const std::optional<std::string>& query,
                                             const std::string& source) {
    const Environment env = routesEnvironment();
    nlohmann::json params = {{"q", query.value_or("")}, {"from", "default"}};
    if (env.shell && env.shell->isLiteMode()) params["via"] = "officeDemo";
    QANJXDataReporter().reportEventCode("search_event", {{"search_keyword", query.value_or("")}});
    routeURLWithModule("main", "searchResult", source, params);
}

nlohmann::json QANRoutes::decodeURLParameters(const nlohmann::json& parameters) {
    if (!parameters.is_object() || parameters.empty()) return parameters;
    // A plain "+" is a space; "%2B" is the plus sign itself, as the builders write it.
    const auto decodeValue = [](const std::string& text) -> std::string {
        std::string spaced = text;
        for (char& c : spaced) {
            if (c == '+') c = ' ';
        }
        return percentDecoded(spaced).value_or(text);  // undecodable: left as it came
    };
    nlohmann::json decoded = nlohmann::json::object();
    for (const auto& [name, value] : parameters.items()) {
        const std::string key = percentDecoded(name).value_or(name);
        if (value.is_string()) {
            decoded[key] = decodeValue(value.get<std::string>());
        } else if (value.is_array()) {
            nlohmann::json elements = nlohmann::json::array();
            for (const nlohmann::json& element : value) {
                elements.push_back(element.is_string() ? nlohmann::json(decodeValue(element))
                                                       : element);
            }
            decoded[key] = std::move(elements);
        } else {
            decoded[key] = value;
        }
    }
    return decoded;
}

bool QANRoutes::mainContentViewLoadWithIdentifier(const std::string& identifier,
                                                  const nlohmann::json& parameters) {
    nlohmann::json extras = decodeURLParameters(parameters);
    if (!extras.is_object()) extras = nlohmann::json::object();
    STORE_LOG_INFO(kTag, "解码后参数: %@", extras.dump().c_str());
    if (const auto t0 = extras.find("t0"); t0 != extras.end() && t0->is_string()) {
        double value = 0;
        const std::string text = t0->get<std::string>();
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        *t0 = result.ec == std::errc() ? static_cast<int64_t>(value) : int64_t{0};
    }
    const Environment env = routesEnvironment();
    if (!env.shell || !env.shell->loadNavigationItem(identifier, extras)) {
        STORE_LOG_ERROR(kTag, "item is nil");
        return false;
    }
    return true;
}

long QANRoutes::cleanToolTab(const std::optional<std::string>& tab,
                             const QANCleanFeatures& features) {
    const std::string name = tab.value_or("");
    if (name == "junk") return features.junkClean ? 1 : 2;
    if (name == "bigfile") return 2;
    if (name == "duplicate") return features.duplicateClean ? 5 : 0;
    if (name == "uninstall") return 3;
    if (name == "loginitem") return features.loginItem ? 4 : 0;
    if (name == "browserPrivacy") return features.browserPrivacyClean ? 6 : 1;
    if (name == "disk") return features.diskAnalyse ? 7 : 0;
    return 0;
}

std::string QANRoutes::cleanToolReportAction(long tab) {
    static const char* const kActions[] = {"optimize",   "junk_clean",  "clean",
                                           "uninstall",  "loginitem",   "duplicate_clean",
                                           "junk_clean", "disk_analyse"};
    return tab >= 0 && tab < 8 ? kActions[tab] : kActions[0];
}

int QANRoutes::cleanToolEntrySource(const std::string& source) {
    if (source == "topbar") return 4;
    if (source == "systemMenu") return 2;
    if (source == "menubar") return 1;
    if (source == "myUninstallPage") return 3;
    if (source == "lowDiskDialog") return 5;
    return 0;
}

bool QANFileRoutes::canHandleURL(const std::string& text) {
    const std::optional<StoreURL> url = StoreURL::parse(text);
    if (!url || url->scheme != "file") return false;
    const std::string path = url->filePath();
    const std::size_t dot = path.find_last_of('.');
    const std::size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    return QANLocalPackageTypeUtils::isSupportedExtension(lower(path.substr(dot + 1)));
}

bool QANFileRoutes::routeURL(const std::string& text) {
    if (!canHandleURL(text)) return false;
    const std::string path = StoreURL::parse(text)->filePath();
    const std::string typeName = QANLocalPackageTypeUtils::displayNameForType(
        QANLocalPackageTypeUtils::packageTypeFromPath(path));
    constexpr const char* kFileTag = "[LocalInstall][QANFileRoutes]";
    STORE_LOG_INFO(kFileTag, "处理 %@ 文件: %@", typeName.c_str(), path.c_str());
    try {
        QANLocalInstallHandler::sharedInstance().handleOpenLocalPackageFile(path);
    } catch (const std::exception& e) {
        STORE_LOG_ERROR(kFileTag, "处理 %@ 文件时发生异常: %@, 文件: %@", typeName.c_str(),
                        e.what(), path.c_str());
        return false;
    }
    STORE_LOG_INFO(kFileTag, "%@ 文件处理成功: %@", typeName.c_str(), path.c_str());
    return true;
}
