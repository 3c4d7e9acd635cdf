#include "KestromWebView/QANJSAPIManager.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include "KestromWebView/QANWKWebView.h"
#include "WebViewLog.h"

namespace {

constexpr const char* kTag = "QANJSAPIManager";
constexpr const char* kCallbackFunction = "macQANJsbridgeCallback";

std::string jsonText(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string pointerText(const void* pointer) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%p", pointer);
    return buffer;
}

bool onMainThread() {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

// Registered classes and the methods declared for them; only grows.
struct QANJSAPIManagerClasses {
    std::vector<std::string> order;  // type keys
    std::map<std::string, std::function<std::string()>> names;
    std::map<std::string, std::string> classNames;
    std::map<std::string, std::function<std::unique_ptr<QANJSAPIModule>()>> makers;
    std::map<std::string, std::vector<QANJSAPIMethodEntry>> methods;
};

static QANJSAPIManagerClasses& classes() {
    static QANJSAPIManagerClasses registry;
    return registry;
}

QANJSAPIManager& QANJSAPIManager::sharedManager() {
    static QANJSAPIManager manager;
    return manager;
}

std::string QANJSAPIManager::readableName(const std::string& typeKey) {
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeKey.c_str(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : typeKey;
    std::free(demangled);
    return name;
}

bool QANJSAPIManager::registerClass(ClassEntry entry) {
    auto& registry = classes();
    if (registry.names.count(entry.typeKey)) return true;
    const std::string moduleName = entry.moduleName();
    if (moduleName.empty()) {
        KESTROM_WEB_ERROR(kTag, "Failed to register module class %@: invalid module name",
                          entry.className.c_str());
        return false;
    }
    registry.order.push_back(entry.typeKey);
    registry.names[entry.typeKey] = entry.moduleName;
    registry.classNames[entry.typeKey] = entry.className;
    registry.makers[entry.typeKey] = entry.make;
    auto declared = entry.declared();
    auto& methods = registry.methods[entry.typeKey];
    methods.insert(methods.begin(), std::make_move_iterator(declared.begin()),
                   std::make_move_iterator(declared.end()));
    KESTROM_WEB_INFO(kTag, "Registered module class: %@", entry.className.c_str());
    return true;
}

void QANJSAPIManager::addMethods(const std::string& typeKey,
                                 std::vector<QANJSAPIMethodEntry> methods) {
    auto& registry = classes();
    auto& list = registry.methods[typeKey];
    for (auto& method : methods) list.push_back(std::move(method));
    if (auto name = registry.names.find(typeKey); name != registry.names.end())
        sharedManager().moduleMethods_.erase(name->second());
}

std::vector<std::string> QANJSAPIManager::getRegisteredModuleClasses() {
    std::vector<std::string> names;
    for (const auto& key : classes().order) names.push_back(classes().classNames[key]);
    return names;
}

void QANJSAPIManager::bindToWebView(QANWKWebView* webView) {
    if (!webView) {
        KESTROM_WEB_ERROR(kTag, "Cannot bind to nil webView");
        return;
    }
    auto& modules = webViewModules_[webView];
    auto& registry = classes();
    for (const auto& key : registry.order) {
        std::unique_ptr<QANJSAPIModule> module = registry.makers[key]();
        module->webView_ = webView;
        const std::string name = registry.names[key]();
        if (name.empty()) {
            KESTROM_WEB_ERROR(kTag, "Failed to register module %@: invalid module name",
                              registry.classNames[key].c_str());
            continue;
        }
        if (!moduleMethods_.count(name)) {
            MethodTable table;
            for (const auto& method : registry.methods[key]) {
                table[method.pageName] = method;
                KESTROM_WEB_LOG(1, kTag, "Found exported method: %@ -> %@", method.pageName.c_str(),
                                method.fullName.c_str());
            }
            if (table.empty()) {
                KESTROM_WEB_WARN(kTag, "No methods found for module: %@", name.c_str());
            } else {
                KESTROM_WEB_INFO(kTag, "Scanned %zu methods for module: %@", table.size(),
                                 name.c_str());
                moduleMethods_[name] = std::move(table);
            }
        }
        modules[name] = std::move(module);
        KESTROM_WEB_INFO(kTag, "Registered module: %@ for webView: %p", name.c_str(),
                         static_cast<void*>(webView));
    }
}

void QANJSAPIManager::unbindFromWebView(QANWKWebView* webView) {
    auto found = webViewModules_.find(webView);
    if (found == webViewModules_.end()) return;
    KESTROM_WEB_INFO(kTag, "Unbinding %zu modules from webView: %p", found->second.size(),
                     static_cast<void*>(webView));
    auto modules = std::move(found->second);
    webViewModules_.erase(found);
    modules.clear();  // modules may look the view up while they end
}

void QANJSAPIManager::clearAllModulesForWebView(QANWKWebView* webView) {
    auto found = webViewModules_.find(webView);
    if (found == webViewModules_.end()) return;
    for (auto& [name, module] : found->second) module->clearAllListenersAndBlocks();
    KESTROM_WEB_INFO(kTag, "Cleared all listeners and blocks for %zu modules in webView: %p",
                     found->second.size(), static_cast<void*>(webView));
}

std::map<std::string, QANJSAPIModule*> QANJSAPIManager::allModulesForWebView(
    QANWKWebView* webView) const {
    std::map<std::string, QANJSAPIModule*> all;
    auto found = webViewModules_.find(webView);
    if (found == webViewModules_.end()) return all;
    for (const auto& [name, module] : found->second) all[name] = module.get();
    return all;
}

QANJSAPIModule* QANJSAPIManager::moduleWithName(const std::string& moduleName,
                                                QANWKWebView* webView) const {
    if (!webView || moduleName.empty()) return nullptr;
    auto found = webViewModules_.find(webView);
    if (found == webViewModules_.end()) return nullptr;
    auto module = found->second.find(moduleName);
    return module == found->second.end() ? nullptr : module->second.get();
}

const QANJSAPIManager::MethodTable* QANJSAPIManager::methodTable(const std::string& moduleName) {
    auto found = moduleMethods_.find(moduleName);
    return found == moduleMethods_.end() ? nullptr : &found->second;
}

std::vector<std::string> QANJSAPIManager::pageMethodNames(const std::string& moduleName) const {
    std::vector<std::string> names;
    if (auto found = moduleMethods_.find(moduleName); found != moduleMethods_.end()) {
        for (const auto& [name, entry] : found->second) names.push_back(name);
    }
    return names;
}

void QANJSAPIManager::handleJSAPICall(const std::string& moduleName, const std::string& methodName,
                                      const nlohmann::json& params, const std::string& callbackId,
                                      QANWKWebView* webView) {
    using namespace QANJSAPIError;
    auto answer = [&](int64_t code, const std::string& message) {
        sendCallback(callbackId, nullptr, make(code, message), webView);
    };
    QANJSAPIModule* module = moduleWithName(moduleName, webView);
    if (!module) {
        answer(kModuleNotFound,
               "Module '" + moduleName + "' not found for webView " + pointerText(webView));
        return;
    }
    const MethodTable* table = methodTable(moduleName);
    if (!table) {
        answer(kNoMethods, "No methods found for module '" + moduleName + "'");
        return;
    }
    auto method = table->find(methodName);
    if (method == table->end()) {
        answer(kMethodNotFound,
               "Method '" + methodName + "' not found in module '" + moduleName + "'");
        return;
    }
    if (!method->second.accepts(*module)) {
        answer(kModuleLacksMethod, "Module '" + moduleName + "' does not respond to selector '" +
                                       method->second.fullName + "'");
        return;
    }
    const nlohmann::json list = params.is_array() ? params : nlohmann::json::array();
    try {
        method->second.invoke(*module, list, callbackId);
    } catch (const std::exception& exception) {
        answer(kMethodThrew, "Exception calling method '" + methodName + "': " + exception.what());
    } catch (...) {
        answer(kMethodThrew, "Exception calling method '" + methodName + "': unknown exception");
    }
}

std::string QANJSAPIManager::resultText(const nlohmann::json& result) {
    switch (result.type()) {
        case nlohmann::json::value_t::null:
        case nlohmann::json::value_t::discarded:
            return {};
        case nlohmann::json::value_t::string:
            return result.get<std::string>();
        case nlohmann::json::value_t::boolean:
            return result.get<bool>() ? "1" : "0";
        default:
            return result.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

std::string QANJSAPIManager::callbackScript(const std::string& callbackId, int64_t code,
                                            const std::string& resultText,
                                            const std::string& message) {
    std::string script = "window.";
    script += kCallbackFunction;
    script += "&&window.";
    script += kCallbackFunction;
    script += "(" + jsonText(callbackId) + "," + jsonText(std::to_string(code)) + "," +
              jsonText(resultText) + "," + jsonText(message) + ")";
    return script;
}

void QANJSAPIManager::sendCallback(const std::string& callbackId, const nlohmann::json& result,
                                   const QANError& error, QANWKWebView* webView) {
    if (!webView) return;
    const std::string script =
        error ? callbackScript(callbackId, error.code, {}, QANJSAPIError::messageOf(error))
              : callbackScript(callbackId, 0, resultText(result), {});
    if (onMainThread()) {
        webView->evaluateJavaScript(script);
        return;
    }
    QPointer<QANWKWebView> target(webView);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [target, script] {
            if (target) target->evaluateJavaScript(script);
        },
        Qt::QueuedConnection);
}
