#include "command_registry.h"

namespace qan_backend {

CommandReply CommandReply::malformed(const std::string& why) {
    CommandReply reply;
    reply.funcRet = kRetMalformedBody;
    reply.errorMsg = why;
    reply.body = {{"ret", kRetMalformedBody}, {"msg", why}};
    return reply;
}

void CommandRegistry::add(const std::string& api, CommandHandler handler) {
    handlers_[api] = std::move(handler);
}

const CommandHandler* CommandRegistry::find(const std::string& api) const {
    const auto it = handlers_.find(api);
    return it == handlers_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::apis() const {
    std::vector<std::string> names;
    for (const auto& [api, handler] : handlers_) names.push_back(api);
    return names;
}

}  // namespace qan_backend
