#include "script_book.h"

#include <algorithm>
#include <type_traits>

namespace qan_backend {

namespace {

using nlohmann::json;

// A header value the reply can carry as it is.
bool isHeaderText(const std::string& text) {
    return text.size() <= 512 && std::all_of(text.begin(), text.end(),
                                             [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

std::optional<Script> parseOne(const json& value, std::string& error) {
    static const std::vector<std::string> kKnown = {
        "api", "path", "status", "contentType", "body", "bodyText", "funcRet", "errorMsg", "times"};
    if (!value.is_object()) {
        error = "a script is not an object";
        return std::nullopt;
    }
    for (const auto& [key, member] : value.items()) {
        if (std::find(kKnown.begin(), kKnown.end(), key) == kKnown.end()) {
            error = "a script has the unknown key " + key;
            return std::nullopt;
        }
    }
    Script script;
    const auto text = [&](const char* key, std::string& into) {
        const json member = value.value(key, json());
        if (member.is_null()) return true;
        if (!member.is_string()) return false;
        into = member.get<std::string>();
        return true;
    };
    const auto integer = [&](const char* key, auto& into) {
        const json member = value.value(key, json());
        if (member.is_null()) return true;
        if (!member.is_number_integer()) return false;
        into = member.get<std::remove_reference_t<decltype(into)>>();
        return true;
    };
    if (!text("api", script.api) || !text("path", script.path) ||
        !text("contentType", script.contentType) || !text("errorMsg", script.errorMsg) ||
        !integer("status", script.status) || !integer("funcRet", script.funcRet) ||
        !integer("times", script.times)) {
        error = "a script field has the wrong kind";
        return std::nullopt;
    }
    if (script.api.empty() == script.path.empty()) {
        error = "a script names exactly one of api and path";
        return std::nullopt;
    }
    if (!script.path.empty() && (script.path.front() != '/' || script.path.starts_with("/__"))) {
        error = "a script path starts with / and is not a scripting path";
        return std::nullopt;
    }
    if (script.status < 100 || script.status > 599 || script.times == 0 || script.times < -1) {
        error = "a script has a status outside 100..599 or a times below 1";
        return std::nullopt;
    }
    if (!isHeaderText(script.contentType) || !isHeaderText(script.errorMsg)) {
        error = "contentType and errorMsg must be printable ASCII";
        return std::nullopt;
    }
    if (value.contains("body") && value.contains("bodyText")) {
        error = "a script gives body or bodyText, not both";
        return std::nullopt;
    }
    if (value.contains("body"))
        script.body = value["body"].dump(-1, ' ', false, json::error_handler_t::replace);
    if (!text("bodyText", script.body)) {
        error = "bodyText is not a text";
        return std::nullopt;
    }
    return script;
}

}  // namespace

HttpReply Script::reply() const {
    HttpReply reply;
    reply.status = status;
    reply.contentType = contentType;
    reply.body = body;
    if (funcRet != 0) {
        reply.headers.emplace_back("Vrpc-Func-Ret", std::to_string(funcRet));
        if (!errorMsg.empty()) reply.headers.emplace_back("Vrpc-Error-Msg", errorMsg);
    }
    return reply;
}

std::optional<std::vector<Script>> ScriptBook::parse(const json& value, std::string& error) {
    std::vector<Script> scripts;
    for (const json& entry : value.is_array() ? value : json::array({value})) {
        auto script = parseOne(entry, error);
        if (!script) return std::nullopt;
        scripts.push_back(std::move(*script));
    }
    return scripts;
}

bool ScriptBook::add(std::vector<Script> scripts) {
    if (scripts_.size() + scripts.size() > kMaxScripts) return false;
    for (auto& script : scripts) scripts_.push_back(std::move(script));
    return true;
}

void ScriptBook::clear() {
    scripts_.clear();
    files_.clear();
}

std::optional<Script> ScriptBook::take(const std::string Script::*field, const std::string& value) {
    for (auto it = scripts_.rbegin(); it != scripts_.rend(); ++it) {
        if ((*it).*field != value) continue;
        Script found = *it;
        if (it->times > 0 && --it->times == 0) scripts_.erase(std::next(it).base());
        return found;
    }
    return std::nullopt;
}

std::optional<Script> ScriptBook::takeForApi(const std::string& api) {
    return take(&Script::api, api);
}

std::optional<Script> ScriptBook::takeForPath(const std::string& path) {
    return take(&Script::path, path);
}

bool ScriptBook::putFile(const std::string& name, std::string bytes) {
    if (!files_.contains(name) && files_.size() >= kMaxFiles) return false;
    files_[name] = std::move(bytes);
    return true;
}

const std::string* ScriptBook::file(const std::string& name) const {
    const auto it = files_.find(name);
    return it == files_.end() ? nullptr : &it->second;
}

}  // namespace qan_backend
