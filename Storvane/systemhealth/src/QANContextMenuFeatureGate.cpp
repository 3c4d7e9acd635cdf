#include "StorvaneSystemHealth/QANContextMenuFeatureGate.h"

#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacLog/QANMacLogC.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

constexpr const char* kTag = "context-menu-feature";

}  // namespace

void QANContextMenuFeatureGate::start() {
    static QANContextMenuFeatureGate* gate = [] {
        auto* made = new QANContextMenuFeatureGate(
            {[] { return QANMacLoderoConfig::sharedInstance().isSwitchOn(kRemoteSwitch, false); },
             &QANMacTessel::publicTessel()});
        made->refresh();
        return made;
    }();
    (void)gate;
}

QANContextMenuFeatureGate::QANContextMenuFeatureGate(Environment environment)
    : env_(std::move(environment)) {}

void QANContextMenuFeatureGate::refresh() {
    desiredEnabled_ = env_.remoteSwitchOn();
    if (desiredEnabled_) {
        QANMacLogC_Logf(3, kTag, __FILE__, __func__, __LINE__, "扩展开关同步失败：%@",
                        "访达扩展注册尚未提供，功能保持关闭");
    }
    env_.publicStore->setBool(false, std::string(kFeatureKey));
}
