// The 35 routes of the store's scheme, in the order they are registered.

#include <algorithm>

#include "KestromApps/GlimbraHelper.h"
#include "KestromDiagnose/QANDiagnosticLog.h"
#include "KestromWindows/QANLoginWindowController.h"
#include "RoutesEnvironment.h"
#include "StoreLog.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneApp/StoreAlerts.h"
#include "StorvaneApp/StoreShell.h"
#include "StorvaneDownloadButton/QANLocalInstall.h"
#include "StorvaneEngine/EngineWindows.h"
#include "StorvanePackages/QANApkSchemeManager.h"
#include "StorvaneSettings/QANSettingsWindow.h"
#include "StorvaneSystemHealth/SystemHealthWindows.h"

namespace {

using nlohmann::json;
using storvane::app::routesEnvironment;

constexpr const char* kTag = "QANRoutes";
constexpr const char* kVoparSwitch = "allow_vopar_install";

bool fromOtherProcess(const RouteRequest& request) {
    return request.origin == RouteOrigin::OtherProcess;
}

std::string decodedText(const json& parameters, const char* key) {
    const json decoded = QANRoutes::decodeURLParameters(parameters);
    const auto found = decoded.find(key);
    return found != decoded.end() && found->is_string() ? found->get<std::string>() : "";
}

std::string rawText(const json& parameters, const char* key) {
    const auto found = parameters.find(key);
    return found != parameters.end() && found->is_string() ? found->get<std::string>() : "";
}

// Another program may start an install but never a silent one.
json withoutSilence(const RouteRequest& request) {
    json parameters = request.parameters;
    if (fromOtherProcess(request) && parameters.erase("silent") > 0) {
        STORE_LOG_WARN(kTag, "[路由] 外部调用不允许静默安装，已忽略 silent: %@",
                       request.url.text.c_str());
    }
    return parameters;
}

// The user decides on what another program asks for; the store's own requests go on.
bool userAgrees(const RouteRequest& request, const std::string& question) {
    if (!fromOtherProcess(request)) return true;
    StoreAlerts::Request alert;
    alert.message = "请确认";
    alert.informativeText = question;
    alert.buttons = {"继续", "取消"};
    const bool agreed = StoreAlerts::shared().run(alert) == 0;
    STORE_LOG_INFO(kTag, "[路由] 外部请求 %@ 用户%@", request.url.text.c_str(),
                   agreed ? "同意" : "拒绝");
    return agreed;
}

bool isStorePageHost(const std::string& url, const std::vector<std::string>& hosts) {
    const std::optional<StoreURL> parsed = StoreURL::parse(url);
    if (!parsed || parsed->host.empty()) return false;
    std::string origin = parsed->scheme + "://" + parsed->host;
    for (char& c : origin) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return std::any_of(hosts.begin(), hosts.end(), [&](std::string host) {
        for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        while (!host.empty() && host.back() == '/') host.pop_back();
        return host == origin;
    });
}

bool activityRoute(const RouteRequest& request) {
    const std::string url = decodedText(request.parameters, "url");
    if (fromOtherProcess(request) && !url.empty() && url.front() != '/') {
        const auto env = routesEnvironment();
        if (!isStorePageHost(url, env.storePageHosts())) {
            const std::optional<StoreURL> parsed = StoreURL::parse(url);
            if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https")) {
                STORE_LOG_WARN(kTag, "[路由] 外部活动页地址不是网页，拒绝: %@", url.c_str());
                return false;
            }
            STORE_LOG_INFO(kTag, "[路由] 外部活动页不在商店域名内，交给浏览器打开: %@",
                           url.c_str());
            env.openInBrowser(url);
            return true;
        }
    }
    return QANRoutes::mainContentViewLoadWithIdentifier("activity", request.parameters);
}

void addPage(RouteMatcher& routes, const std::string& page) {
    routes.addRoute("main/" + page, [page](const RouteRequest& request) {
        return QANRoutes::mainContentViewLoadWithIdentifier(page, request.parameters);
    });
}

void cleanToolShow(const RouteRequest& request) {
    const json decoded = QANRoutes::decodeURLParameters(request.parameters);
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto found = decoded.find(key);
        if (found == decoded.end() || !found->is_string()) return std::nullopt;
        return found->get<std::string>();
    };
    const std::optional<std::string> tab = text("tab");
    const QANCleanFeatures features = routesEnvironment().cleanFeatures();
    const long target = QANRoutes::cleanToolTab(tab, features);
    STORE_LOG_INFO(kTag, "[cleanTool] show tab=%@ junkEnabled=%d loginItemEnabled=%d → target=%ld",
                   tab.value_or("memory").c_str(), features.junkClean ? 1 : 0,
                   features.loginItem ? 1 : 0, target);
    const std::string source = text("source").value_or("");
    QANVitraneReporter::sharedReporter().reportEventCode(
        "health_clean_tool_open", {{"entry_source", QANRoutes::cleanToolEntrySource(source)},
                                   {"action", QANRoutes::cleanToolReportAction(target)}});
    SystemHealthOptimizerWindowController::sharedController().showWindowAndActivateWithTab(target,
                                                                                           source);
}

}  // namespace

void QANRoutes::registerRoutes() {
    const Environment env = routesEnvironment();
    QANSettingsRuntime::setDelegate(env.shell ? env.shell->settingsRuntimeAdapter() : nullptr);
    RouteMatcher& table = routes();

    table.addRoute("main/show", [](const RouteRequest&) {
        STORE_LOG_INFO(kTag, "[main/show] 仅置前主窗口，不跳转页面");
        return true;
    });
    addPage(table, "discovery");
    table.addRoute("main/detail", [](const RouteRequest& request) {
        if (!mainContentViewLoadWithIdentifier("detail", request.parameters)) return false;
        if (decodedText(request.parameters, "reason") == "app_is_not_installed") {
            QANApkSchemeManager::sharedManager().reinstallApk(request.parameters);
        }
        return true;
    });
    for (const char* page : {"game", "app", "rank", "rankDetail"}) addPage(table, page);
    table.addRoute("main/activity", activityRoute);
    for (const char* page : {"placeholder", "searchResult", "about", "mine", "nvAppletCenter"}) {
        addPage(table, page);
    }
    table.addRoute("login/show", [](const RouteRequest&) {
        QANLoginWindowController::sharedController().showLoginWindow();
        return true;
    });
    table.addRoute("login/hide", [](const RouteRequest&) {
        QANLoginWindowController::sharedController().hideLoginWindow();
        return true;
    });
    table.addRoute("diagnostics/export", [](const RouteRequest&) {
        QANDiagnosticLog::sharedInstance().zipDiagnosticLog();
        return true;
    });
    table.addRoute("settings/show", [](const RouteRequest& request) {
        if (decodedText(request.parameters, "item") == "clipboard") {
            GlimbraHelper::sharedInstance().openClipboardSettingsFromSource("clipboard");
            return true;
        }
        auto& settings = QANSettingsWindowController::controllerForStore();
        settings.showSettingsWindow();
        if (decodedText(request.parameters, "section") == "tools") {
            settings.scrollToSectionWithMenuTitle("工具");
        }
        return true;
    });
    table.addRoute("settings/hide", [](const RouteRequest&) {
        QANSettingsWindowController::controllerForStore().hideSettingsWindow();
        return true;
    });
    table.addRoute("cleanTool/show", [](const RouteRequest& request) {
        cleanToolShow(request);
        return true;
    });
    table.addRoute("install/store", [](const RouteRequest& request) {
        return QANApkSchemeManager::sharedManager().installApkWithStore(withoutSilence(request));
    });
    table.addRoute("install/file", [](const RouteRequest& request) {
        return QANApkSchemeManager::sharedManager().installApkWithFile(withoutSilence(request));
    });
    table.addRoute("install/uninstall", [](const RouteRequest& request) {
        if (!routesEnvironment().remoteSwitch(kVoparSwitch, false)) return false;
        const std::string package = decodedText(request.parameters, "package_name");
        if (!userAgrees(request, "另一个程序请求卸载应用（" + package + "），是否继续？")) {
            return false;
        }
        return QANApkSchemeManager::sharedManager().uninstallApk(request.parameters);
    });
    table.addRoute("install/applet", [](const RouteRequest& request) {
        return QANApkSchemeManager::sharedManager().launchApplet(withoutSilence(request));
    });
    table.addRoute("localInstall/show", [](const RouteRequest&) {
        QANLocalInstallWindowController::sharedController().showLocalInstallWindow();
        return true;
    });
    table.addRoute("localInstall/hide", [](const RouteRequest&) {
        QANLocalInstallWindowController::sharedController().hideLocalInstallWindow();
        return true;
    });
    table.addRoute("localInstall/localInstall", [](const RouteRequest& request) {
        if (!routesEnvironment().remoteSwitch(kVoparSwitch, false)) return false;
        const std::string file = decodedText(request.parameters, "file_path");
        if (!userAgrees(request, "另一个程序请求安装本地文件（" + file + "），是否继续？")) {
            return false;
        }
        QANLocalInstallHandler::sharedInstance().handleInstallFileWithParams(
            withoutSilence(request));
        return true;
    });
    table.addRoute("environmentCheck/show", [](const RouteRequest& request) {
        const auto found = request.parameters.find("engineProcess");
        std::optional<std::string> engine;
        if (found != request.parameters.end() && found->is_string()) engine = *found;
        EnvironmentCheckWindowController::sharedController().showEnvironmentCheckWindow(engine);
        return true;
    });
    table.addRoute("environmentCheck/hide", [](const RouteRequest&) {
        EnvironmentCheckWindowController::sharedController().hideEnvironmentCheckWindow();
        return true;
    });
    for (const char* module : {"messageBox", "feedBack"}) {
        for (const char* command : {"show", "hide"}) {
            table.addRoute(std::string(module) + "/" + command, [module, command](
                                                                    const RouteRequest& request) {
                if (StoreShell* shell = routesEnvironment().shell) {
                    shell->handleTopBarWindowRoute(module, command, request.parameters);
                }
                return true;
            });
        }
    }
    table.addRoute("steamLogin/show", [](const RouteRequest&) {
        QANSteamLoginWindowController::sharedController().showSteamLoginWindow();
        return true;
    });
    table.addRoute("steamLogin/hide", [](const RouteRequest&) {
        QANSteamLoginWindowController::sharedController().closeSteamLoginWindow();
        return true;
    });
    table.addRoute("domainProbe/dispatch", [](const RouteRequest& request) {
        const std::string ticket = rawText(request.parameters, "ticket");
        if (ticket.empty()) {
            STORE_LOG_WARN(kTag, "[域名探测] 路由收到空 ticket，忽略");
            return false;
        }
        STORE_LOG_INFO(kTag, "[域名探测] 路由收到 ticket=%@", ticket.c_str());
        QANDomainProbeBridge::sharedInstance().dispatchTicket(ticket);
        return true;
    });
}
