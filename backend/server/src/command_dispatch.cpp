// JSON commands: the access layer admits the command (path, header order, signature, layout);
// then a script for its API, or the answer of its family. Every refusal is an answer the
// client reads as a failed command: a non-zero "Vrpc-Func-Ret" with "Vrpc-Error-Msg".

#include "backend_service.h"

namespace qan_backend {

namespace {

using nlohmann::json;

HttpReply commandReply(const json& body, int64_t funcRet, const std::string& message) {
    HttpReply reply = jsonReply(body);
    if (funcRet != 0) {
        reply.headers.emplace_back("Vrpc-Func-Ret", std::to_string(funcRet));
        reply.headers.emplace_back("Vrpc-Error-Msg", headerSafe(message));
    }
    return reply;
}

HttpReply refusal(int64_t code, const std::string& message) {
    return commandReply({{"ret", code}, {"msg", message}}, code, message);
}

}  // namespace

HttpReply BackendService::answerCommand(const HttpRequestRecord& request, json& seen) {
    seen["kind"] = "command";
    const Admission admission = admitJsonCommand(request, authToken_);
    if (!admission.command) {
        seen["problems"] = admission.problems;
        seen["funcRet"] = kRetAccessRefused;
        return refusal(kRetAccessRefused, "command refused: " + admission.problems.front());
    }
    const JsonCommand& command = *admission.command;
    seen["version"] = command.version;
    seen["api"] = command.api;
    seen["scene"] = command.scene;
    seen["sentu36"] = command.sentu36;
    seen["loginType"] = command.loginType;
    seen["openId"] = command.openId;
    seen["body"] = withoutSecrets(command.body);
    if (const auto script = scripts_.takeForApi(command.api)) {
        seen["scripted"] = true;
        seen["funcRet"] = script->funcRet;
        return script->reply();
    }
    const CommandHandler* answer = registry_.find(command.api);
    if (!answer) {
        seen["funcRet"] = kRetUnknownApi;
        return refusal(kRetUnknownApi, "unknown API " + command.api);
    }
    const BackendContext context{baseUrl_, catalogue_, accounts_, installSources_};
    const CommandReply reply = (*answer)(command, context);
    seen["funcRet"] = reply.funcRet;
    return commandReply(reply.body, reply.funcRet, reply.errorMsg);
}

}  // namespace qan_backend
