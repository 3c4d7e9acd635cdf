#include "Servalo/Engine/EngineExitDialog.h"

#include <string>

#include "Servalo/ServaloLog.h"

namespace servalo::engine {

void EngineExitDialog::sendShowDialogMessageToStore() {
    if (hooks_.isStoreConnected()) {
        SERVALO_LOG(LogLevel::Info,
                    "[EngineHeartBeatMonitor] 当前商店进程存在，直接发送消息提示弹窗");
        hooks_.sendDialog();
        return;
    }
    SERVALO_LOG(LogLevel::Info,
                "[EngineHeartBeatMonitor] 当前商店进程不存在，需要先拉起商店进程才可以发送消息");
    // Copies of the hooks: the completion may outlive this object.
    hooks_.startStoreHidden(
        [self = EngineExitDialog(hooks_)](pid_t pid, const QANError& error) mutable {
            self.storeStarted(pid, error);
        });
}

void EngineExitDialog::storeStarted(pid_t pid, const QANError& error) {
    if (error) {
        SERVALO_LOG(LogLevel::Warn,
                    "[EngineHeartBeatMonitor] 商店启动失败： %s，无法弹窗，兜底逻辑直接杀死引擎",
                    describe(error).c_str());
        hooks_.quitEngineAndAllShortCutProcess();
        return;
    }
    SERVALO_LOG(LogLevel::Info, "启动成功: %s", pid > 0 ? std::to_string(pid).c_str() : "");
    hooks_.afterOneSecond([hooks = hooks_] {
        if (hooks.isStoreConnected()) {
            SERVALO_LOG(LogLevel::Info, "[EngineHeartBeatMonitor] 商店已启动，发送弹窗消息");
            hooks.sendDialog();
            return;
        }
        SERVALO_LOG(LogLevel::Warn,
                    "[EngineHeartBeatMonitor] 商店没有注册： %s，无法弹窗，兜底逻辑直接杀死引擎",
                    "appstore");
        hooks.quitEngineAndAllShortCutProcess();
    });
}

}  // namespace servalo::engine
