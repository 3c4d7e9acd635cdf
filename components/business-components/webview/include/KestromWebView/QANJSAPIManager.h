#pragma once
// The page API of the product web views: module classes register once, every web view gets
// its own fresh instance of each, and the pages' calls are dispatched to the methods that the
// modules declared (QANJSAPIModule.h).
//
//   QANJSAPIManager::registerModuleClass<QANBasicInfoModule>();      // at load time
//   QANJSAPIManager::extendModuleClass<QANWindowModule>([](auto& methods) {
//       methods.add("SetTitleBar", [](QANWindowModule& m, const nlohmann::json& p,
//                                     const std::string& id) { ... });
//   });
//   auto& manager = QANJSAPIManager::sharedManager();
//   manager.bindToWebView(view);                                     // the view does this
//   manager.handleJSAPICall("basicInfo", "GetFreeDiskSize", params, "cb_1", view);
//
// What a page receives: one call of its global function macQANJsbridgeCallback with four
// arguments, each a JSON-encoded string, so nothing a page or a module supplies (the callback
// id included) can break out of the script:
//
//   window.macQANJsbridgeCallback&&window.macQANJsbridgeCallback("cb_1","0","{\"a\":1}","")
//
// in order: callback id, code in decimal ("0" for success), result text, message text. The
// result text is empty for none, the text itself for a text, compact JSON for a map or list,
// the decimal form for a number and "1"/"0" for a boolean. Nothing happens when the page has
// not defined the function.
//
// Dispatch failures answer in the domain "QANJSAPIErrorDomain" (QANJSAPIError.h): -10001
// "Module '<m>' not found for webView <p>", -10002 "No methods found for module '<m>'",
// -10003 "Method '<f>' not found in module '<m>'", -10004 "Exception calling method '<f>':
// <reason>" (the process goes on), -10005 "Module '<m>' does not respond to selector '<full>'".
//
// Registration, binding, clearing and dispatch run on the main thread; sendCallback may be
// called from any thread and evaluates on the main thread, in the order the answers were sent.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromWebView/QANJSAPIModule.h"
#include "qan/error/qan_error.h"

class QANWKWebView;

class QANJSAPIManager {
  public:
    static QANJSAPIManager& sharedManager();

    // Registers a module class once (later calls change nothing). `Module` derives from
    // QANJSAPIModule, is default-constructible and has static moduleName() and
    // declarePageMethods(QANJSAPIPageMethods<Module>&). Returns false when its module name is
    // empty.
    template <class Module>
    static bool registerModuleClass() {
        static_assert(std::is_base_of_v<QANJSAPIModule, Module>,
                      "a page API module derives from QANJSAPIModule");
        static_assert(std::is_default_constructible_v<Module>);
        return registerClass(classEntry<Module>());
    }

    // Adds page methods to a module class (registering it when needed); views bound afterwards
    // see them under that module's name.
    template <class Module>
    static void extendModuleClass(
        const std::function<void(QANJSAPIPageMethods<Module>& methods)>& declare) {
        static_assert(std::is_base_of_v<QANJSAPIModule, Module>);
        registerClass(classEntry<Module>());
        QANJSAPIPageMethods<Module> methods;
        declare(methods);
        addMethods(typeid(Module).name(), methods.take());
    }

    // The registered classes' names, in order of registration.
    static std::vector<std::string> getRegisteredModuleClasses();

    // Gives the view one fresh instance of every registered module (replacing earlier ones).
    void bindToWebView(QANWKWebView* webView);
    // Ends the view's modules, with their listeners and pending answers.
    void unbindFromWebView(QANWKWebView* webView);
    // Drops every module's listeners and pending answers; the modules stay.
    void clearAllModulesForWebView(QANWKWebView* webView);

    std::map<std::string, QANJSAPIModule*> allModulesForWebView(QANWKWebView* webView) const;
    // The page-visible method names of a bound module name, sorted; empty when none.
    std::vector<std::string> pageMethodNames(const std::string& moduleName) const;
    QANJSAPIModule* moduleWithName(const std::string& moduleName, QANWKWebView* webView) const;
    template <class Module>
    Module* module(QANWKWebView* webView) const {
        return dynamic_cast<Module*>(moduleWithName(Module::moduleName(), webView));
    }

    // Dispatches one page call; every outcome reaches the page through sendCallback.
    void handleJSAPICall(const std::string& moduleName, const std::string& methodName,
                         const nlohmann::json& params, const std::string& callbackId,
                         QANWKWebView* webView);

    // Answers `callbackId` in the view (dropped once the view is gone). With an error the
    // result is ignored. Any thread.
    void sendCallback(const std::string& callbackId, const nlohmann::json& result,
                      const QANError& error, QANWKWebView* webView);

    // The script of one answer, and the result text of a result value (both documented above).
    static std::string callbackScript(const std::string& callbackId, int64_t code,
                                      const std::string& resultText, const std::string& message);
    static std::string resultText(const nlohmann::json& result);

  private:
    struct ClassEntry {
        std::string typeKey;    // typeid name
        std::string className;  // readable, for log lines
        std::function<std::string()> moduleName;
        std::function<std::unique_ptr<QANJSAPIModule>()> make;
        std::function<std::vector<QANJSAPIMethodEntry>()> declared;
    };

    template <class Module>
    static ClassEntry classEntry() {
        ClassEntry entry;
        entry.typeKey = typeid(Module).name();
        entry.className = readableName(entry.typeKey);
        entry.moduleName = [] { return std::string(Module::moduleName()); };
        entry.make = [] { return std::make_unique<Module>(); };
        entry.declared = [] {
            QANJSAPIPageMethods<Module> methods;
            Module::declarePageMethods(methods);
            return methods.take();
        };
        return entry;
    }

    static bool registerClass(ClassEntry entry);
    static void addMethods(const std::string& typeKey, std::vector<QANJSAPIMethodEntry> methods);
    static std::string readableName(const std::string& typeKey);

    using MethodTable = std::map<std::string, QANJSAPIMethodEntry>;
    const MethodTable* methodTable(const std::string& moduleName);

    // The method tables by module name, built at the first binding after a class changed.
    std::map<std::string, MethodTable> moduleMethods_;
    std::map<QANWKWebView*, std::map<std::string, std::unique_ptr<QANJSAPIModule>>> webViewModules_;
};
