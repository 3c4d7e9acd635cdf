#pragma once
// What the stand-in engine does with each action it takes: installs recorded in the install
// record, uninstalls, status queries, app starts and closes, the installed list, disk
// information, the service's ping and the quit. Each handler returns what to send; the session
// (engine_session.h) does the sending, so the handlers run without a socket.
//
//   qan_engine::EngineBehaviour behaviour(Role::Engine, registry, runner, dataDir);
//   qan_engine::ActionOutcome out = behaviour.installApp(request);
//   // out.response answers the request; out.messages follow it; out.quit ends the engine

#include <filesystem>
#include <optional>
#include <vector>

#include "QANSocketClient/QANSocketMsgData.h"
#include "qan_engine/app_runner.h"
#include "qan_engine/engine_options.h"
#include "qan_engine/install_registry.h"

namespace qan_engine {

struct ActionOutcome {
    std::optional<QANSocketMsgData> response;  // for requests only
    std::vector<QANSocketMsgData> messages;    // sent after the response, in order
    bool quit = false;
};

class EngineBehaviour {
  public:
    EngineBehaviour(Role role, InstallRegistry& registry, AppRunner& runner,
                    std::filesystem::path dataDir);

    // Requests.
    ActionOutcome installApp(const QANSocketMsgData& request);
    ActionOutcome uninstallApp(const QANSocketMsgData& request);
    ActionOutcome getAppInstallStatus(const QANSocketMsgData& request);
    ActionOutcome startApp(const QANSocketMsgData& request);
    ActionOutcome getAndroidDiskInfo(const QANSocketMsgData& request);
    ActionOutcome servicePing(const QANSocketMsgData& request);
    // Events.
    ActionOutcome close(const QANSocketMsgData& event);
    ActionOutcome quitEngine(const QANSocketMsgData& event);
    ActionOutcome fetchInstalledApps(const QANSocketMsgData& event);

  private:
    ActionOutcome installFailed(const QANSocketMsgData& request, const std::string& packageName,
                                int64_t code, const std::string& text);

    const Role role_;
    InstallRegistry& registry_;
    AppRunner& runner_;
    const std::filesystem::path dataDir_;
};

}  // namespace qan_engine
