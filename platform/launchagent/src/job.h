#pragma once
// A launch job as its install record describes it.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qan::launchagent::detail {

struct Job {
    std::string label;
    std::vector<std::string> programArguments;
    std::string stdoutPath;
    std::string stderrPath;
};

// A record without a Label or without ProgramArguments is refused.
std::optional<Job> readJob(const std::filesystem::path& record, std::string* error);

// The record in the LaunchAgents folder whose Label is `label`.
std::optional<Job> findJob(const std::string& label);

// The name its process runs under: the file name of the program.
std::string processName(const Job& job);

}  // namespace qan::launchagent::detail
