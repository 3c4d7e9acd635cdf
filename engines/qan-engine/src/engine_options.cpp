#include "qan_engine/engine_options.h"

#include <charconv>
#include <functional>

#include "qan/paths/paths.h"

namespace qan_engine {

namespace {

// A whole decimal number within [minimum, maximum]; anything else is refused.
std::optional<int64_t> parseNumber(std::string_view text, int64_t minimum, int64_t maximum) {
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    if (value < minimum || value > maximum) return std::nullopt;
    return value;
}

std::optional<std::chrono::milliseconds> parseMillis(std::string_view text) {
    constexpr int64_t kMaxMillis = 24LL * 3600 * 1000;
    auto value = parseNumber(text, 0, kMaxMillis);
    if (!value) return std::nullopt;
    return std::chrono::milliseconds(*value);
}

// "ACTION=VALUE" with a non-empty action and a value `parse` accepts, stored under ACTION.
template <class T, class Parse>
bool assignPerAction(const std::string& text, std::map<std::string, T>& into, Parse parse) {
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return false;
    std::optional<T> value = parse(text.substr(equals + 1));
    if (value) into[text.substr(0, equals)] = *value;
    return value.has_value();
}

std::optional<ScriptedFailure> parseFailure(const std::string& text) {
    const std::size_t colon = text.find(':');
    auto code = parseNumber(std::string_view(text).substr(0, colon), INT32_MIN, INT32_MAX);
    if (!code || *code == 0) return std::nullopt;
    ScriptedFailure failure;
    failure.code = *code;
    failure.text = colon == std::string::npos ? "scripted failure" : text.substr(colon + 1);
    return failure;
}

}  // namespace

std::string_view roleName(Role role) { return role == Role::Wine ? "wine" : "engine"; }

std::filesystem::path defaultDataDir(Role role) {
    return qan::paths::applicationSupport(role == Role::Wine ? "com.velmora.qanmac.wine.engine"
                                                             : "com.velmora.qanmac.engine");
}

ParsedOptions parseEngineOptions(const std::vector<std::string>& args) {
    EngineOptions options;
    bool roleGiven = false;
    auto fail = [](std::string message) { return ParsedOptions{std::nullopt, std::move(message)}; };

    using ValueFlag = std::function<bool(const std::string&)>;
    const std::map<std::string, ValueFlag> valueFlags = {
        {"--role",
         [&](const std::string& v) {
             if (v != "engine" && v != "wine") return false;
             options.role = v == "wine" ? Role::Wine : Role::Engine;
             roleGiven = true;
             return true;
         }},
        {"--socket",
         [&](const std::string& v) {
             options.socketPath = v;
             return !v.empty();
         }},
        {"--data-dir",
         [&](const std::string& v) {
             options.dataDir = v;
             return !v.empty();
         }},
        {"-reportUUID",
         [&](const std::string& v) {
             options.reportUUID = v;
             return true;
         }},
        {"--connect-timeout-ms",
         [&](const std::string& v) {
             auto ms = parseMillis(v);
             if (ms) options.connectTimeout = *ms;
             return ms.has_value();
         }},
        {"--ready-delay-ms",
         [&](const std::string& v) {
             auto ms = parseMillis(v);
             if (ms) options.readyDelay = *ms;
             return ms.has_value();
         }},
        {"--heartbeat-ms",
         [&](const std::string& v) {
             auto ms = parseMillis(v);
             // A zero period would spin.
             if (ms && ms->count() > 0) options.heartbeatInterval = *ms;
             return ms && ms->count() > 0;
         }},
        {"--delay",
         [&](const std::string& v) { return assignPerAction(v, options.delays, parseMillis); }},
        {"--fail",
         [&](const std::string& v) { return assignPerAction(v, options.failures, parseFailure); }},
        {"--crash-after",
         [&](const std::string& v) {
             auto n = parseNumber(v, 0, INT32_MAX);
             if (n) options.crashAfter = *n;
             return n.has_value();
         }},
        {"--log-level",
         [&](const std::string& v) {
             options.quietLog = v == "warn";
             return v == "warn" || v == "info";
         }},
    };
    const std::map<std::string, std::function<void()>> switches = {
        {"--not-ready", [&] { options.notReady = true; }},
        {"--no-heartbeat", [&] { options.noHeartbeat = true; }},
        {"--no-answer", [&] { options.noAnswer = true; }},
        {"--silent",
         [&] {
             options.noHeartbeat = true;
             options.noAnswer = true;
         }},
        {"--log-stderr", [&] { options.logToStderr = true; }},
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (auto found = switches.find(flag); found != switches.end()) {
            found->second();
            continue;
        }
        auto found = valueFlags.find(flag);
        if (found == valueFlags.end()) return fail("unknown flag: " + flag);
        if (i + 1 >= args.size()) return fail("missing value for " + flag);
        const std::string& value = args[++i];
        if (!found->second(value)) return fail("invalid value for " + flag + ": " + value);
    }
    if (!roleGiven) return fail("--role engine|wine is required");
    if (options.dataDir.empty()) options.dataDir = defaultDataDir(options.role);
    return ParsedOptions{std::move(options), {}};
}

}  // namespace qan_engine
