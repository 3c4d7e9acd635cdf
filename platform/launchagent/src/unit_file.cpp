#include "unit_file.h"

#include <algorithm>

namespace qan::launchagent::detail {

namespace {

bool hasControl(const std::string& text) {
    return std::any_of(text.begin(), text.end(),
                       [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// Specifier and variable expansion of systemd turned off for this text.
std::string escapeExpansion(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '%')
            out += "%%";
        else if (c == '$')
            out += "$$";
        else
            out += c;
    }
    return out;
}

std::string quoteWord(const std::string& word) {
    std::string out = "\"";
    for (char c : escapeExpansion(word)) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string unitName(const std::string& label) { return label + ".service"; }

std::optional<std::string> renderUnit(const Job& job, std::string* error) {
    if (job.programArguments[0].front() != '/') {
        *error = "program path is not absolute: " + job.programArguments[0];
        return std::nullopt;
    }
    for (const auto* text : {&job.label, &job.stdoutPath, &job.stderrPath}) {
        if (hasControl(*text)) {
            *error = "control character in the job description";
            return std::nullopt;
        }
    }
    std::string exec;
    for (const auto& arg : job.programArguments) {
        if (hasControl(arg)) {
            *error = "control character in ProgramArguments";
            return std::nullopt;
        }
        exec += (exec.empty() ? "" : " ") + quoteWord(arg);
    }
    std::string unit = "[Unit]\nDescription=" + escapeExpansion(job.label) + "\n\n[Service]\n";
    unit += "ExecStart=" + exec + "\n";
    if (!job.stdoutPath.empty())
        unit += "StandardOutput=append:" + escapeExpansion(job.stdoutPath) + "\n";
    if (!job.stderrPath.empty())
        unit += "StandardError=append:" + escapeExpansion(job.stderrPath) + "\n";
    unit += "\n[Install]\nWantedBy=default.target\n";
    return unit;
}

}  // namespace qan::launchagent::detail
