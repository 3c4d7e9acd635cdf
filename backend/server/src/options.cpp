#include "options.h"

#include <charconv>

namespace qan_backend {

const char* Options::usage() {
    return "usage: qan-backend [--port N] [--data <folder>] [--settings <backend.json>] "
           "[--script <file>]\n";
}

std::optional<Options> Options::parse(const std::vector<std::string>& args, std::string& error) {
    Options options;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& flag = args[i];
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (flag != "--port" && flag != "--data" && flag != "--settings" && flag != "--script") {
            error = "unknown argument " + flag;
            return std::nullopt;
        }
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = flag + " needs a value";
            return std::nullopt;
        }
        const std::string& value = args[++i];
        if (flag == "--port") {
            unsigned port = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
            if (ec != std::errc() || end != value.data() + value.size() || port > 65535) {
                error = "--port takes 0 to 65535, not " + value;
                return std::nullopt;
            }
            options.port = static_cast<uint16_t>(port);
        } else if (flag == "--data") {
            options.dataFolder = value;
        } else if (flag == "--settings") {
            options.settingsFile = value;
        } else {
            options.scriptFile = value;
        }
    }
    return options;
}

}  // namespace qan_backend
