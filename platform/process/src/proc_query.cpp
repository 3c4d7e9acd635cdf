#include "qan/process/proc_query.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>

namespace qan::process {

namespace {

// The kernel's task name is at most this many bytes (TASK_COMM_LEN - 1).
constexpr std::size_t kCommBytes = 15;

struct StatLine {
    std::string comm;
    char state = '?';
};

bool readStat(pid_t pid, StatLine* out) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    // "pid (comm) S ...": the name may itself hold spaces and parentheses.
    auto open = line.find('(');
    auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open ||
        close + 2 >= line.size())
        return false;
    out->comm = line.substr(open + 1, close - open - 1);
    out->state = line[close + 2];
    return true;
}

bool stateRuns(char state) { return state != 'Z' && state != 'X' && state != 'x'; }

std::string argv0FileName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string argv0;
    std::getline(in, argv0, '\0');
    return std::filesystem::path(argv0).filename().string();
}

bool nameMatches(pid_t pid, const std::string& comm, std::string_view name) {
    if (name.size() < kCommBytes) return comm == name;
    return comm == name.substr(0, kCommBytes) && argv0FileName(pid) == name;
}

}  // namespace

bool isRunning(pid_t pid) {
    if (pid <= 0) return false;
    StatLine stat;
    return readStat(pid, &stat) && stateRuns(stat.state);
}

std::vector<pid_t> processesNamed(std::string_view name, uid_t uid) {
    std::vector<pid_t> found;
    if (name.empty()) return found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string dir = entry.path().filename().string();
        if (dir.empty() || !std::all_of(dir.begin(), dir.end(),
                                        [](unsigned char c) { return std::isdigit(c) != 0; }))
            continue;
        pid_t pid = static_cast<pid_t>(std::stol(dir));
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0 || st.st_uid != uid) continue;
        StatLine line;
        if (!readStat(pid, &line) || !stateRuns(line.state)) continue;
        if (nameMatches(pid, line.comm, name)) found.push_back(pid);
    }
    return found;
}

int signalProcessesNamed(std::string_view name, uid_t uid, int signal) {
    int signalled = 0;
    for (pid_t pid : processesNamed(name, uid))
        if (::kill(pid, signal) == 0) ++signalled;
    return signalled;
}

std::optional<std::string> environmentValue(pid_t pid, std::string_view name) {
    if (pid <= 0 || name.empty()) return std::nullopt;
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    if (!in) return std::nullopt;
    const std::string prefix = std::string(name) + "=";
    std::string variable;
    while (std::getline(in, variable, '\0')) {
        if (variable.compare(0, prefix.size(), prefix) == 0) return variable.substr(prefix.size());
    }
    return std::nullopt;
}

}  // namespace qan::process
