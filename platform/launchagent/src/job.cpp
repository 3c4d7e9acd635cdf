#include "job.h"

#include "qan/launchagent/property_list.h"
#include "qan/paths/paths.h"

namespace qan::launchagent::detail {

std::optional<Job> readJob(const std::filesystem::path& record, std::string* error) {
    auto plist = PropertyList::readFile(record, error);
    if (!plist) return std::nullopt;
    Job job;
    job.label = plist->string("Label").value_or("");
    job.programArguments = plist->stringArray("ProgramArguments");
    job.stdoutPath = plist->string("StandardOutPath").value_or("");
    job.stderrPath = plist->string("StandardErrorPath").value_or("");
    if (job.label.empty()) {
        *error = record.string() + ": no Label";
        return std::nullopt;
    }
    if (job.programArguments.empty() || job.programArguments[0].empty()) {
        *error = record.string() + ": no ProgramArguments";
        return std::nullopt;
    }
    return job;
}

std::optional<Job> findJob(const std::string& label) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(paths::launchAgents(), ec)) {
        if (entry.path().extension() != ".plist") continue;
        std::string ignored;
        auto job = readJob(entry.path(), &ignored);
        if (job && job->label == label) return job;
    }
    return std::nullopt;
}

std::string processName(const Job& job) {
    return std::filesystem::path(job.programArguments[0]).filename().string();
}

}  // namespace qan::launchagent::detail
