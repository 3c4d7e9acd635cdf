// The environment checks before an Android app is downloaded, installed or opened: by default
// this device may do everything and has no problems to show. A test scripts a refusal.

#include "command_registry.h"

namespace qan_backend {

namespace {

using nlohmann::json;

CommandReply hardCheck(const JsonCommand&, const BackendContext&) {
    json data = json::object();
    for (const char* what :
         {"cpu", "gpu", "vice_gpu", "memory", "sys_version", "cpu_core_number"}) {
        data[std::string("is_") + what + "_allowed"] = true;
        data[std::string(what) + "_exp_id"] = 0;
    }
    CommandReply reply;
    reply.body = {{"code", 0}, {"msg", ""}, {"data", data}, {"exp_id", json::array()}};
    return reply;
}

CommandReply softCheck(const JsonCommand&, const BackendContext&) {
    CommandReply reply;
    reply.body = {{"code", 0}, {"msg", ""}, {"data", json::array()}, {"exp_id", json::array()}};
    return reply;
}

}  // namespace

void addDeviceCheckAnswers(CommandRegistry& registry) {
    registry.add("qanmac_device_hard_check", hardCheck);
    registry.add("qanmac_device_soft_check", softCheck);
}

}  // namespace qan_backend
