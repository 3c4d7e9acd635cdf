#pragma once
// When the update popup shows: at most once per run of the store, once per announcement id
// ever, only while the remote switch allows it and the remote announcement is usable.
//
//   QANUpdatePopupManager::sharedInstance().checkAndShowPopupIfNeeded();   // main window key
//
// The announcement is the remote map "key_update_popup_config" (switch
// "key_update_popup_enabled", on by default). It offers the upgrade when the running version
// ("<short version>.<build>") is lower than its "targetVersion"; the upgrade opens the store's
// About page. An id counts as shown as soon as the popup is put on screen, in the store's own
// key-value store under "qan_update_popup_shown_<id>". Main thread; a call from another thread
// moves itself there.

#include <functional>
#include <optional>
#include <string>

#include <QPointer>
#include <nlohmann/json.hpp>

#include "StorvaneShell/QANUpdatePopupModel.h"
#include "StorvaneShell/QANUpdatePopupWindowController.h"

class QANMacTessel;

class QWidget;

class QANUpdatePopupManager {
  public:
    static constexpr const char* kEnabledKey = "key_update_popup_enabled";
    static constexpr const char* kConfigKey = "key_update_popup_config";
    static constexpr const char* kShownKeyPrefix = "qan_update_popup_shown_";
    static constexpr const char* kUpgradeSource = "updatePopup";

    // Every empty member takes the running program's.
    struct Environment {
        std::function<bool()> enabled;
        std::function<nlohmann::json()> config;
        QANMacTessel* store = nullptr;  // the store's own key-value store
        std::function<std::string()> currentVersion;
        // The store's main window, else the active window; may be null.
        std::function<QWidget*()> hostWindow;
        // Opens the About page.
        std::function<void()> openUpgrade;
    };

    static QANUpdatePopupManager& sharedInstance();
    QANUpdatePopupManager();
    explicit QANUpdatePopupManager(Environment environment);
    ~QANUpdatePopupManager();

    void checkAndShowPopupIfNeeded();
    void showPopupWithModel(const QANUpdatePopupModel& model, bool needsUpgrade);
    bool hasPopupBeenShown(const std::string& popupId);
    void markPopupShown(const std::string& popupId);
    static std::string tesselKeyForPopupId(const std::string& popupId);
    // -1, 0 or 1 for dotted versions; missing or non-numeric parts count as 0.
    static int compareVersion(const std::string& a, const std::string& b);
    QWidget* hostParentWindow() const;

    bool hasShownInThisSession() const { return hasShownInThisSession_; }
    QANUpdatePopupWindowController* popupController() const { return popupController_; }

  private:
    QANMacTessel& store();

    Environment env_;
    bool hasShownInThisSession_ = false;
    QPointer<QANUpdatePopupWindowController> popupController_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
