#include "StorvaneShell/QANStoreSettingsRuntimeAdapter.h"

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QUrl>

#include "KestromApps/QANWorkspace.h"
#include "KestromBase/EngineInfoCenter.h"
#include "KestromBase/ExeEngineInfoCenter.h"
#include "StoreLog.h"
#include "StorvaneCoreUI/QANWebImageLoading.h"
#include "StorvaneEngine/EngineStateManager.h"
#include "StorvanePackages/QANApkPackage.h"
#include "StorvaneShell/StoreAppIcon.h"
#include "StorvaneWeb/StoreWebServices.h"
#include "qan/dispatch/main_loop.h"
#include "qan/ui/images.h"

namespace fs = std::filesystem;

namespace {

using Adapter = QANStoreSettingsRuntimeAdapter;

constexpr const char* kTag = Adapter::kTag;

std::string kindKey(int64_t kind) { return "engine-" + std::to_string(kind); }

std::string appKey(int64_t kind, const std::string& packageName) {
    return "app-" + std::to_string(kind) + "-" + packageName;
}

// The first reason a record is not listed for `kind`, or none.
const char* filterReason(const InstallApkInfo& app, int64_t kind) {
    if (kind == 1 ? !app.isExeApp() : !app.isApkApp()) return "类型不匹配";
    if (app.isMiniGameApp()) return "小游戏";
    if (app.isServiceType) return "系统服务";
    if (app.disableShow) return "禁止展示";
    if (app.exeSetupPending) return "EXE安装待引擎确认";
    if (app.pkgName.empty()) return "包名为空";
    return nullptr;
}

std::string iconPathOf(const InstallApkInfo& app) {
    const std::string shortcut = QANApkPackage::shared().appShotcutPathForApkInfo(app);
    if (!shortcut.empty()) return shortcut;
    if (!app.iconPath.empty()) return app.iconPath;
    if (app.iconUrl.rfind('/', 0) == 0) return app.iconUrl;
    return {};
}

double sortTime(const nlohmann::json& entry) {
    const double lastOpen = entry.value("lastOpenTimestamp", 0.0);
    return lastOpen > 0 ? lastOpen : entry.value("installTimestamp", 0.0);
}

std::string textValue(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return {};
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

QPixmap genericApplicationIcon() {
    QIcon icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DesktopIcon);
    return icon.pixmap(Adapter::kIconSize * 2, Adapter::kIconSize * 2);
}

// An app's icon: 60 x 60, corners of 15, the image filling it.
class SettingsAppIconView : public QLabel {
  public:
    SettingsAppIconView() {
        setObjectName(QStringLiteral("settingsAppIcon"));
        setFixedSize(Adapter::kIconSize, Adapter::kIconSize);
    }
    void setImage(const QPixmap& image) {
        image_ = image;
        update();
    }
    const QPixmap& image() const { return image_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull()) return;
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), Adapter::kIconCornerRadius,
                             Adapter::kIconCornerRadius);
        painter.setClipPath(shape);
        painter.drawPixmap(rect(), image_);
    }

  private:
    QPixmap image_;
};

}  // namespace

std::shared_ptr<QANStoreSettingsRuntimeAdapter> QANStoreSettingsRuntimeAdapter::sharedInstance() {
    static auto adapter = std::make_shared<QANStoreSettingsRuntimeAdapter>();
    return adapter;
}

QANStoreSettingsRuntimeAdapter::QANStoreSettingsRuntimeAdapter()
    : QANStoreSettingsRuntimeAdapter(Environment{}) {}

QANStoreSettingsRuntimeAdapter::QANStoreSettingsRuntimeAdapter(Environment environment)
    : env_(std::move(environment)) {
    if (!env_.runningProcesses) {
        env_.runningProcesses = [](const std::string& bundleId) {
            std::vector<pid_t> pids;
            for (const QANRunningApplication& app :
                 QANWorkspace::shared()->runningApplicationsWithBundleIdentifier(bundleId))
                pids.push_back(app.pid);
            return pids;
        };
    }
    if (!env_.quitProcess) {
        env_.quitProcess = [](pid_t pid, double timeoutSeconds) {
            return QANAppTerminator::sharedTerminator().terminateAppWithPID(pid, timeoutSeconds,
                                                                            false);
        };
    }
}

std::string QANStoreSettingsRuntimeAdapter::bundleIDForPackage(const std::string& packageName,
                                                               int64_t /*kind*/) {
    return kShortcutBundlePrefix + packageName;
}

bool QANStoreSettingsRuntimeAdapter::begin(std::set<std::string>& actions, const std::string& key) {
    std::lock_guard lock(mutex_);
    return actions.insert(key).second;
}

void QANStoreSettingsRuntimeAdapter::end(std::set<std::string>& actions, const std::string& key) {
    std::lock_guard lock(mutex_);
    actions.erase(key);
}

std::vector<nlohmann::json> QANStoreSettingsRuntimeAdapter::settingsApplicationsForKind(
    int64_t kind) {
    QANApkPackage& package = QANApkPackage::shared();
    package.loadInstalledAppsData();
    const std::vector<InstallApkInfo> apps = package.installedAppsExcludingApplet();
    const long k = static_cast<long>(kind);
    STORE_LOG_INFO(kTag, "设置应用列表原始快照 kind=%ld count=%lu", k,
                   static_cast<unsigned long>(apps.size()));
    std::vector<nlohmann::json> entries;
    for (const InstallApkInfo& app : apps) {
        STORE_LOG_INFO(kTag,
                       "设置应用候选 kind=%ld pkg=%@ name=%@ apk=%d exe=%d mini=%d service=%d "
                       "hidden=%d pending=%d inEngine=%d status=%ld",
                       k, app.pkgName.c_str(), app.name.c_str(), app.isApkApp(), app.isExeApp(),
                       app.isMiniGameApp(), app.isServiceType, app.disableShow, app.exeSetupPending,
                       app.isInstallInEngine, static_cast<long>(app.installStatus));
        if (const char* reason = filterReason(app, kind)) {
            STORE_LOG_INFO(kTag,
                           "设置应用过滤 kind=%ld pkg=%@ name=%@ reason=%@ inEngine=%d status=%ld",
                           k, app.pkgName.c_str(), app.name.c_str(), reason, app.isInstallInEngine,
                           static_cast<long>(app.installStatus));
            continue;
        }
        if (kind == 0 && app.installStatus == InstallApkInfo::kIdle) {
            STORE_LOG_INFO(kTag,
                           "本地 APK 历史安装记录：pkg=%@ status=Idle inEngine=%d，按已安装展示",
                           app.pkgName.c_str(), app.isInstallInEngine);
        }
        entries.push_back({{"packageName", app.pkgName},
                           {"displayName", app.name.empty() ? app.pkgName : app.name},
                           {"iconPath", iconPathOf(app)},
                           {"lastOpenTimestamp", app.lastOpenTimestamp},
                           {"installTimestamp", app.installTimestamp}});
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const nlohmann::json& a, const nlohmann::json& b) { return sortTime(a) > sortTime(b); });
    STORE_LOG_INFO(kTag, "读取设置应用列表 kind=%ld count=%lu", k,
                   static_cast<unsigned long>(entries.size()));
    return entries;
}

bool QANStoreSettingsRuntimeAdapter::isSettingsApplicationRunning(const std::string& packageName,
                                                                  int64_t kind) {
    return !env_.runningProcesses(bundleIDForPackage(packageName, kind)).empty();
}

bool QANStoreSettingsRuntimeAdapter::isSettingsEngineRunning(int64_t kind) {
    return EngineStateManager::sharedInstance().isEngineRunning(kind == 1);
}

bool QANStoreSettingsRuntimeAdapter::isSettingsEngineHostingApplication(int64_t kind) {
    return kind == 1 ? ExeEngineInfoCenter::sharedInstance().isPackageRunning()
                     : EngineInfoCenter::shareInstance().isPackageRunning();
}

void QANStoreSettingsRuntimeAdapter::terminateSettingsEngine(int64_t kind,
                                                             std::function<void(bool)> completion) {
    const std::string key = kindKey(kind);
    if (!begin(engineActions_, key)) {
        STORE_LOG_INFO(kTag, "忽略重复引擎退出请求：%@", key.c_str());
        if (completion) completion(false);
        return;
    }
    if (!isSettingsEngineRunning(kind)) {
        end(engineActions_, key);
        if (completion) completion(true);
        return;
    }
    EngineStateManager::sharedInstance().requestEngineTermination(
        kind == 1, kEngineStopTimeoutSeconds,
        [self = shared_from_this(), this, kind, key, completion](bool ended) {
            qan::dispatch::mainQueue().async([self, this, kind, key, completion, ended] {
                const bool running = isSettingsEngineRunning(kind);
                STORE_LOG_INFO(kTag, "引擎退出完成 kind=%ld callback=%d running=%d",
                               static_cast<long>(kind), ended ? 1 : 0, running ? 1 : 0);
                end(engineActions_, key);
                if (completion) completion(ended && !running);
            });
        });
}

void QANStoreSettingsRuntimeAdapter::restartSettingsApplication(
    const std::string& packageName, int64_t kind, std::function<void(bool)> completion) {
    const std::string key = appKey(kind, packageName);
    if (!begin(appActions_, key)) {
        STORE_LOG_INFO(kTag, "忽略重复应用重启请求：%@", key.c_str());
        if (completion) completion(false);
        return;
    }
    const std::string bundleId = bundleIDForPackage(packageName, kind);
    const std::vector<pid_t> pids = env_.runningProcesses(bundleId);
    if (pids.empty()) {
        end(appActions_, key);
        if (completion) completion(false);
        return;
    }
    STORE_LOG_INFO(kTag, "请求应用重启 pkg=%@ kind=%ld processCount=%lu", packageName.c_str(),
                   static_cast<long>(kind), static_cast<unsigned long>(pids.size()));
    std::thread([self = shared_from_this(), this, packageName, kind, key, bundleId, pids,
                 completion] {
        std::vector<std::future<bool>> quits;
        for (pid_t pid : pids) {
            quits.push_back(std::async(std::launch::async, [this, pid] {
                return env_.quitProcess(pid, kAppQuitTimeoutSeconds);
            }));
        }
        for (auto& quit : quits) quit.wait();
        qan::dispatch::mainQueue().async([self, this, packageName, kind, key, bundleId,
                                          completion] {
            bool reopened = false;
            if (!env_.runningProcesses(bundleId).empty()) {
                STORE_LOG_WARN(kTag, "应用约 3 秒后仍在运行，不主动重开 pkg=%@",
                               packageName.c_str());
            } else if (std::optional<InstallApkInfo> info =
                           QANApkPackage::shared().getInstallApkInfoForPkgName(packageName);
                       info && info->isInstallInEngine &&
                       info->installStatus == InstallApkInfo::kInstalled) {
                QANApkPackage::shared().openAppIfNeededInstallShortcut(
                    packageName, info, std::nullopt, kind != 0 ? 23 : 1, false);
                STORE_LOG_INFO(kTag, "应用重开已触发 pkg=%@ kind=%ld", packageName.c_str(),
                               static_cast<long>(kind));
                reopened = true;
            } else {
                STORE_LOG_WARN(kTag, "应用已退出但本地安装态不可重开，放弃自动重开 pkg=%@ info=%@",
                               packageName.c_str(), info ? info->statusString().c_str() : "(null)");
            }
            end(appActions_, key);
            if (completion) completion(reopened);
        });
    }).detach();
}

QWidget* QANStoreSettingsRuntimeAdapter::settingsIconViewForApplication(
    const nlohmann::json& application) {
    auto* view = new SettingsAppIconView();
    const std::string path = textValue(application, "iconPath");
    if (path.empty()) {
        STORE_LOG_WARN(kTag, "设置页应用无图标路径：pkg=%@",
                       textValue(application, "packageName").c_str());
        view->setImage(genericApplicationIcon());
        return view;
    }
    std::error_code ec;
    if (fs::exists(path, ec)) {
        QPixmap image = fs::is_directory(path, ec)
                            ? StoreAppIcon::bundleIconAt(path)
                            : qan::ui::loadImage(QString::fromStdString(path));
        if (!image.isNull()) {
            view->setImage(image);
            return view;
        }
    }
    view->setImage(genericApplicationIcon());
    const QString text = QString::fromStdString(path);
    const QUrl url = path.find("://") != std::string::npos ? QUrl(text) : QUrl::fromLocalFile(text);
    QPointer<SettingsAppIconView> guard(view);
    QANWebImageLoading::shared()->loadImage(url,
                                            [guard](const QImage& image, const auto& error, auto) {
                                                if (guard && !error && !image.isNull())
                                                    guard->setImage(QPixmap::fromImage(image));
                                            });
    return view;
}
