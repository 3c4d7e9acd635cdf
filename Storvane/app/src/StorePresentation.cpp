#include "StorvaneApp/StorePresentation.h"

#include <atomic>
#include <string>
#include <unistd.h>

#include "StoreLog.h"
#include "qan/fileio/file_io.h"
#include "qan/paths/paths.h"

namespace {

std::atomic<int>& recorded() {
    static std::atomic<int> policy{-1};
    return policy;
}

const char* nameOf(StorePresentation::Policy policy) {
    switch (policy) {
        case StorePresentation::Regular:
            return "regular";
        case StorePresentation::Accessory:
            return "accessory";
        case StorePresentation::Prohibited:
            return "prohibited";
    }
    return "regular";
}

}  // namespace

std::filesystem::path StorePresentation::fileFor(pid_t pid) {
    return qan::paths::tmp() / ("qanStore." + std::to_string(::geteuid()) + "." +
                                std::to_string(pid) + ".presentation");
}

void StorePresentation::record(Policy policy) {
    recorded().store(policy);
    std::string error;
    if (!qan::fileio::writeFileAtomically(fileFor(::getpid()), nameOf(policy), error)) {
        STORE_LOG_WARN("StorePresentation", "cannot note the presentation %@: %@", nameOf(policy),
                       error.c_str());
    }
}

std::optional<StorePresentation::Policy> StorePresentation::current() {
    const int policy = recorded().load();
    if (policy < 0) return std::nullopt;
    return static_cast<Policy>(policy);
}

StorePresentation::Policy StorePresentation::of(pid_t pid) {
    std::string text, error;
    if (qan::fileio::readWholeFile(fileFor(pid), text, error) != qan::fileio::ReadOutcome::Read) {
        return Regular;
    }
    if (text == "accessory") return Accessory;
    if (text == "prohibited") return Prohibited;
    return Regular;
}

void StorePresentation::clear() {
    std::error_code ec;
    std::filesystem::remove(fileFor(::getpid()), ec);
}
