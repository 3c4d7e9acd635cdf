#include "StorvaneShell/QANUpdatePopupManager.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

#include <QApplication>
#include <QWidget>

#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacTessel/QANMacTessel.h"
#include "StoreLog.h"
#include "StorvaneApp/QANRoutes.h"
#include "StorvaneCore/QANAppConfig.h"
#include "StorvaneShell/QANUpdatePopupWindowController.h"
#include "StorvaneShell/QtStoreShell.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANUpdatePopupManager";

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

// The leading integer of a part, as a number reader that stops at the first non-digit.
long long partValue(const std::string& part) {
    size_t i = 0;
    while (i < part.size() && std::isspace(static_cast<unsigned char>(part[i]))) ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
    long long value = 0;
    for (; i < part.size() && std::isdigit(static_cast<unsigned char>(part[i])); ++i) {
        const int digit = part[i] - '0';
        if (value > (LLONG_MAX - digit) / 10) return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

}  // namespace

QANUpdatePopupManager& QANUpdatePopupManager::sharedInstance() {
    static QANUpdatePopupManager manager;
    return manager;
}

QANUpdatePopupManager::QANUpdatePopupManager() : QANUpdatePopupManager(Environment{}) {}

QANUpdatePopupManager::QANUpdatePopupManager(Environment environment)
    : env_(std::move(environment)) {
    if (!env_.enabled) {
        env_.enabled = [] {
            return QANMacLoderoConfig::sharedInstance().isSwitchOn(kEnabledKey, true);
        };
    }
    if (!env_.config) {
        env_.config = [] {
            return QANMacLoderoConfig::sharedInstance()
                .mapValueWithKey(kConfigKey, nlohmann::json::object())
                .value_or(nlohmann::json::object());
        };
    }
    if (!env_.currentVersion)
        env_.currentVersion = [] { return QANAppConfig::explicitVersionName(); };
    if (!env_.hostWindow) {
        env_.hostWindow = []() -> QWidget* {
            if (QtStoreShell* shell = QtStoreShell::current(); shell && shell->window())
                return shell->window();
            return QApplication::activeWindow();
        };
    }
    if (!env_.openUpgrade) {
        env_.openUpgrade = [] { QANRoutes::routeURLWithModule("main", "about", kUpgradeSource); };
    }
}

QANUpdatePopupManager::~QANUpdatePopupManager() { *alive_ = false; }

QANMacTessel& QANUpdatePopupManager::store() {
    return env_.store ? *env_.store : QANMacTessel::sharedInstance();
}

std::string QANUpdatePopupManager::tesselKeyForPopupId(const std::string& popupId) {
    return kShownKeyPrefix + popupId;
}

bool QANUpdatePopupManager::hasPopupBeenShown(const std::string& popupId) {
    return store().getBoolForKey(tesselKeyForPopupId(popupId), false);
}

void QANUpdatePopupManager::markPopupShown(const std::string& popupId) {
    store().setBool(true, tesselKeyForPopupId(popupId));
}

int QANUpdatePopupManager::compareVersion(const std::string& a, const std::string& b) {
    const std::vector<std::string> left = split(a);
    const std::vector<std::string> right = split(b);
    const size_t count = std::max(left.size(), right.size());
    for (size_t i = 0; i < count; ++i) {
        const long long x = i < left.size() ? partValue(left[i]) : 0;
        const long long y = i < right.size() ? partValue(right[i]) : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

QWidget* QANUpdatePopupManager::hostParentWindow() const { return env_.hostWindow(); }

void QANUpdatePopupManager::checkAndShowPopupIfNeeded() {
    qan::dispatch::Queue& main = qan::dispatch::mainQueue();
    if (!main.isCurrent()) {
        main.async([this, alive = alive_] {
            if (*alive) checkAndShowPopupIfNeeded();
        });
        return;
    }
    if (hasShownInThisSession_ || popupController_) return;
    if (!env_.enabled()) {
        STORE_LOG_INFO(kTag, "更新弹窗开关关闭，跳过");
        return;
    }
    std::optional<QANUpdatePopupModel> model =
        QANUpdatePopupModel::modelFromDictionary(env_.config());
    if (!model) {
        STORE_LOG_INFO(kTag, "更新弹窗配置为空或非法，跳过");
        return;
    }
    if (hasPopupBeenShown(model->popupId)) {
        STORE_LOG_INFO(kTag, "popupId=%@ 已展示过，跳过", model->popupId.c_str());
        return;
    }
    const std::string current = env_.currentVersion();
    const bool needsUpgrade =
        !model->targetVersion.empty() && compareVersion(current, model->targetVersion) < 0;
    STORE_LOG_INFO(kTag, "准备展示更新弹窗 popupId=%@, 当前版本=%@, 目标版本=%@, needsUpgrade=%d",
                   model->popupId.c_str(), current.c_str(), model->targetVersion.c_str(),
                   needsUpgrade ? 1 : 0);
    showPopupWithModel(*model, needsUpgrade);
}

void QANUpdatePopupManager::showPopupWithModel(const QANUpdatePopupModel& model,
                                               bool needsUpgrade) {
    auto* controller =
        new QANUpdatePopupWindowController(model, needsUpgrade, QCoreApplication::instance());
    controller->onUpgrade = env_.openUpgrade;
    controller->onClose = [this, alive = alive_] {
        if (*alive) popupController_ = nullptr;
    };
    popupController_ = controller;
    hasShownInThisSession_ = true;
    markPopupShown(model.popupId);
    controller->showPopupAttachedToWindow(hostParentWindow());
}
