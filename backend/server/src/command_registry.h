#pragma once
// The JSON commands the stand-in answers, by API name. Each answer family adds its commands;
// the dispatch admits a command, then asks the registry.
//
//   CommandRegistry registry;
//   addIdentityAnswers(registry);
//   if (const CommandHandler* answer = registry.find(command.api))
//       CommandReply reply = (*answer)(command, context);

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "qan_backend/command_access.h"

namespace qan_backend {

class Catalogue;
class LoginAccounts;

// The access layer's result codes in "Vrpc-Func-Ret"; the client takes any non-zero value as a
// failed command.
inline constexpr int64_t kRetMalformedBody = 400;
inline constexpr int64_t kRetAccessRefused = 401;
inline constexpr int64_t kRetUnknownApi = 404;

// What an answer may read and change.
struct BackendContext {
    std::string baseUrl;  // "http://127.0.0.1:<port>"
    const Catalogue& catalogue;
    LoginAccounts& accounts;
    const nlohmann::json& installSources;  // source id -> {channel_id, pkg_name, ...}
};

struct CommandReply {
    nlohmann::json body = nlohmann::json::object();
    int64_t funcRet = 0;  // non-zero: the access layer refused the command
    std::string errorMsg;

    // A command whose body the answer cannot use: kRetMalformedBody with the reason.
    static CommandReply malformed(const std::string& why);
};

using CommandHandler = std::function<CommandReply(const JsonCommand&, const BackendContext&)>;

class CommandRegistry {
  public:
    void add(const std::string& api, CommandHandler handler);
    const CommandHandler* find(const std::string& api) const;
    std::vector<std::string> apis() const;

  private:
    std::map<std::string, CommandHandler> handlers_;
};

// The answer families.
void addIdentityAnswers(CommandRegistry& registry);     // device identifier, login
void addDeviceCheckAnswers(CommandRegistry& registry);  // hard and soft checks
void addAppAnswers(CommandRegistry& registry);   // app configuration, install source, updates
void addPageAnswers(CommandRegistry& registry);  // dynamic cards of the store pages

}  // namespace qan_backend
