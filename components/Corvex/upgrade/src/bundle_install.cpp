// Installing a verified update over the target's bundle and starting the program again.
#include "qan/process/detached.h"
#include "upgrade/LoderoUpgrader.h"
#include "upgrade/SUBundleInstaller.h"

void LoderoUpgrader::setInstallSettings(LUInstallSettings settings) {
    std::lock_guard lock(mutex_);
    installSettings_ = std::move(settings);
}

bool LoderoUpgrader::installBundle(const std::string& archive, const SUAppcastItem& item,
                                   QANError* error) {
    SUBundleTarget target;
    {
        std::lock_guard lock(mutex_);
        if (!configuration_) return false;
        target.bundlePath = configuration_->bundlePath.value_or(installSettings_.runningBundlePath);
        target.bundleId = configuration_->bundleId;
    }
    target.version = item.versionString;
    if (target.bundlePath.empty()) {
        if (error) *error = {kErrorDomain, 6303, "no bundle path to install the update into"};
        return false;
    }
    return SUBundleInstaller::install(archive, target, error);
}

void LoderoUpgrader::relaunchAfter(const SUAppcastItem& item) {
    std::vector<std::string> argv;
    std::shared_ptr<const LoderoUpgradeConfiguration> config;
    {
        std::lock_guard lock(mutex_);
        argv = installSettings_.relaunchArgv;
        config = configuration_;
    }
    auto acknowledge = [config](bool relaunched) {
        if (config && config->userDriver)
            config->userDriver->showUpdateInstalledAndRelaunched(relaunched, [] {});
    };
    if (argv.empty()) return acknowledge(false);
    std::weak_ptr<LoderoUpgrader> weak = weak_from_this();
    auto start = [weak, argv, acknowledge] {
        auto self = weak.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->willRelaunchApplication(*self);
        const auto result = qan::process::startDetached(argv);
        if (!result.ok) log(Level::Error, "relaunch failed: " + result.error);
        acknowledge(result.ok);
    };
    if (auto delegate = delegate_.lock()) {
        if (delegate->shouldPostponeRelaunchForUpdate(*this, item, start).value_or(false)) return;
    }
    start();
}
