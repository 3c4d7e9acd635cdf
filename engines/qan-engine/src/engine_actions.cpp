#include "qan_engine/engine_actions.h"

namespace qan_engine {

const std::vector<EngineAction>& engineActions() {
    using B = EngineBehaviour;
    constexpr auto R = ActionKind::Request;
    constexpr auto E = ActionKind::Event;
    // clang-format off
    static const std::vector<EngineAction> table = {
        // name                 kind engine wine  handler
        {"installApp",          R,   true,  true,  &B::installApp},
        {"uninstallApp",        R,   true,  true,  &B::uninstallApp},
        {"getAppInstallStatus", R,   true,  true,  &B::getAppInstallStatus},
        {"startApp",            R,   true,  true,  &B::startApp},
        {"getAndroidDiskInfo",  R,   true,  false, &B::getAndroidDiskInfo},
        {"servicePing",         R,   true,  false, &B::servicePing},
        {"close",               E,   true,  true,  &B::close},
        {"quitEngine",          E,   true,  true,  &B::quitEngine},
        {"fetchInstalledApps",  E,   true,  true,  &B::fetchInstalledApps},
    };
    // clang-format on
    return table;
}

}  // namespace qan_engine
