#pragma once
// The base of every page API module, and the table in which a module declares the methods
// that pages may call.
//
// A module is a class derived from QANJSAPIModule with a default constructor and two static
// members, registered once before any web view exists:
//
//   class QANBasicInfoModule : public QANJSAPIModule {
//     public:
//       static std::string moduleName() { return "basicInfo"; }
//       static void declarePageMethods(QANJSAPIPageMethods<QANBasicInfoModule>& methods) {
//           methods.add("GetFreeDiskSize", &QANBasicInfoModule::getFreeDiskSize);
//       }
//     private:
//       void getFreeDiskSize(const nlohmann::json& params, const std::string& callbackId) {
//           auto path = param<std::string>(params, 0, callbackId);  // -10024 when missing
//           sendCallback(callbackId, freeBytes(path.value_or("/")));
//       }
//   };
//   QANJSAPIManager::registerModuleClass<QANBasicInfoModule>();
//
// Another deliverable adds methods to an existing module (one module of each name is seen by
// pages) with QANJSAPIManager::extendModuleClass<QANWindowModule>(...); a later declaration of
// the same page name wins. Page names are case-sensitive.
//
// One instance serves one web view for that view's life (or until the view is bound again).
// A method answers with sendCallback() zero, one or several times, at once or later and from
// any thread; it subscribes the page to native events with addListener() and publishes them
// with triggerListener(); it parks an answer that waits for a later event with addBlock() and
// delivers it with triggerBlock(). A reload of the page clears listeners and blocks, so
// answers meant for the old page never reach the new one.

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <QPointer>
#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"
#include "KestromWebView/QANJSAPIError.h"
#include "qan/error/qan_error.h"

class QANWKWebView;
class QANJSAPIModule;

// What a page method receives: the positional parameters (a JSON array, empty when the page
// sent none) and the callback id the page chose.
using QANJSAPIErasedMethod = std::function<void(
    QANJSAPIModule& module, const nlohmann::json& params, const std::string& callbackId)>;

// One declared page method of a module class.
struct QANJSAPIMethodEntry {
    std::string pageName;
    // The module class's full name, for log lines.
    std::string fullName;
    // False when `module` is not of the class that declared the method.
    std::function<bool(QANJSAPIModule& module)> accepts;
    QANJSAPIErasedMethod invoke;
};

template <class Module>
class QANJSAPIPageMethods {
  public:
    using Method = std::function<void(Module& module, const nlohmann::json& params,
                                      const std::string& callbackId)>;
    using Member = void (Module::*)(const nlohmann::json& params, const std::string& callbackId);

    QANJSAPIPageMethods& add(std::string pageName, Member member) {
        return add(std::move(pageName),
                   Method([member](Module& module, const nlohmann::json& p, const std::string& id) {
                       (module.*member)(p, id);
                   }));
    }
    QANJSAPIPageMethods& add(std::string pageName, Method method) {
        QANJSAPIMethodEntry entry;
        entry.fullName = Module::moduleName() + "." + pageName;
        entry.pageName = std::move(pageName);
        entry.accepts = [](QANJSAPIModule& module) {
            return dynamic_cast<Module*>(&module) != nullptr;
        };
        entry.invoke = [method = std::move(method)](QANJSAPIModule& module,
                                                    const nlohmann::json& params,
                                                    const std::string& callbackId) {
            method(static_cast<Module&>(module), params, callbackId);
        };
        entries_.push_back(std::move(entry));
        return *this;
    }

    std::vector<QANJSAPIMethodEntry> take() { return std::move(entries_); }

  private:
    std::vector<QANJSAPIMethodEntry> entries_;
};

// The kinds a positional parameter is converted to.
enum class QANJSAPIParamKind { Text, Number, Map, List };

class QANJSAPIModule {
  public:
    QANJSAPIModule() = default;
    virtual ~QANJSAPIModule();
    QANJSAPIModule(const QANJSAPIModule&) = delete;
    QANJSAPIModule& operator=(const QANJSAPIModule&) = delete;

    // The web view this instance serves; null once it is gone.
    QANWKWebView* webView() const;

    // Answers `callbackId` in this module's web view (QANJSAPIManager::sendCallback). A
    // result of null answers an empty text.
    void sendCallback(const std::string& callbackId, const nlohmann::json& result,
                      const QANError& error = {}) const;

    // Parameter `index` converted to T (std::string, double, nlohmann::json for a map or a
    // list with the kind given, or a QANBaseModel subclass sent as JSON text). When the list
    // is shorter or the conversion gives nothing, answers -10024 "param name error" and
    // returns none; the method then goes on with the parameter empty.
    template <class T>
    std::optional<T> param(const nlohmann::json& params, std::size_t index,
                           const std::string& callbackId,
                           QANJSAPIParamKind kind = defaultKind<T>()) const {
        const nlohmann::json* value =
            params.is_array() && index < params.size() ? &params[index] : nullptr;
        std::optional<T> converted;
        if (value) {
            if constexpr (std::is_base_of_v<QANBaseModel, T>) {
                if (value->is_string())
                    converted = QANBaseModel::modelWithJSONString<T>(value->get<std::string>());
            } else if (auto json = convertParam(*value, kind)) {
                converted = json->template get<T>();
            }
        }
        if (!converted) sendCallback(callbackId, nullptr, QANJSAPIError::paramError());
        return converted;
    }

    // The conversion table of the parameter rule: a text stays a text and anything else gives
    // its text form; a number stays a number and a text is read as a double (0 when it is no
    // number); a map or list is taken as it is or parsed from JSON text. None otherwise.
    static std::optional<nlohmann::json> convertParam(const nlohmann::json& value,
                                                      QANJSAPIParamKind kind);

    // Multi-shot subscriptions of the page; the same id may be added twice.
    void addListener(const std::string& eventName, const std::string& callbackId);
    // Removes every occurrence of the id from the first event whose list holds it.
    void removeListenerWithCallbackId(const std::string& callbackId);
    // Answers every listener of the event in order: `data` as result, or the error alone.
    void triggerListener(const std::string& eventName, const nlohmann::json& data,
                         const QANError& error = {});
    bool hasListenerForEvent(const std::string& eventName) const;

    // One-shot answers parked under a name (a later one replaces an earlier one).
    void addBlock(const std::string& name, const std::string& callbackId);
    void removeBlock(const std::string& name);
    // Answers and forgets the parked id; nothing when none is parked.
    void triggerBlock(const std::string& name, const nlohmann::json& data,
                      const QANError& error = {});

    void clearAllListenersAndBlocks();

  private:
    friend class QANJSAPIManager;

    template <class T>
    static constexpr QANJSAPIParamKind defaultKind() {
        if constexpr (std::is_same_v<T, std::string>)
            return QANJSAPIParamKind::Text;
        else if constexpr (std::is_arithmetic_v<T>)
            return QANJSAPIParamKind::Number;
        else
            return QANJSAPIParamKind::Map;
    }

    QPointer<QANWKWebView> webView_;
    mutable std::mutex mutex_;  // answers may be triggered from any thread
    std::map<std::string, std::vector<std::string>> listeners_;
    std::map<std::string, std::string> blocks_;
};
