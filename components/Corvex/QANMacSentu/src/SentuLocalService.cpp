#include "QANMacSentu/SentuLocalService.h"

#include <mutex>
#include <optional>
#include <vector>

#include "SentuHmacKeyGenerator.h"
#include "SentuIdentityFile.h"
#include "SentuRandom.h"
#include "SentuUtilityQueue.h"
#include "qan/paths/paths.h"

struct SentuLocalService::State {
    explicit State(std::filesystem::path dir)
        : folder(std::move(dir)), generator([this] { return loadedToken(); }) {}

    // The stored identity's token once it can be loaded, else the token of this run.
    std::string loadedToken() {
        fetch();
        std::lock_guard lock(mutex);
        return identity ? identity->token : memoryToken;
    }

    // Loads (or, as the main instance, makes) the identity once; later calls answer it.
    SentuContent fetch() {
        std::vector<std::string> lines;
        SentuContent content;
        LogCallback sink;
        {
            std::lock_guard lock(mutex);
            sink = log;
            if (!started) {
                lines.push_back("fetch before start");
            } else {
                if (!identity) {
                    auto load = qan::sentu::loadOrCreateIdentity(folder, isMain);
                    if (!load.problem.empty()) lines.push_back(load.problem);
                    if (load.identity) {
                        identity = load.identity;
                        if (debug) {
                            lines.push_back(std::string(load.created ? "created" : "loaded") +
                                            " identity in " + folder.string());
                        }
                    }
                }
                if (identity) content = {identity->q16, identity->q36};
            }
        }
        if (sink) {
            for (const auto& line : lines) sink(line);
        }
        return content;
    }

    std::mutex mutex;
    const std::filesystem::path folder;
    bool isMain = false;
    bool debug = false;
    bool started = false;
    LogCallback log;
    std::optional<qan::sentu::SentuIdentity> identity;
    // Answered as the token until an identity is loaded, so the backend exchange can still
    // be asked for when the identity file cannot be written.
    std::string memoryToken;
    qan::sentu::SentuHmacKeyGenerator generator;
};

SentuLocalService::SentuLocalService(std::filesystem::path folder)
    : state_(std::make_shared<State>(std::move(folder))) {}

SentuLocalService::~SentuLocalService() = default;

std::filesystem::path SentuLocalService::defaultFolder() {
    return qan::paths::applicationSupport("com.velmora.qanmac") / "sentu";
}

void SentuLocalService::setMainInstance(bool isMain) {
    std::lock_guard lock(state_->mutex);
    state_->isMain = isMain;
}

void SentuLocalService::setDebugMode(bool debug) {
    std::lock_guard lock(state_->mutex);
    state_->debug = debug;
}

void SentuLocalService::setLogCallback(LogCallback callback) {
    std::lock_guard lock(state_->mutex);
    state_->log = std::move(callback);
}

void SentuLocalService::start() {
    std::lock_guard lock(state_->mutex);
    if (state_->started) return;
    state_->started = true;
    state_->memoryToken = qan::sentu::randomHex(32).value_or(std::string());
}

SentuContent SentuLocalService::fetchSync() { return state_->fetch(); }

void SentuLocalService::fetchAsync(FetchCompletion completion) {
    if (!completion) return;
    auto task = [state = state_, completion] { completion(state->fetch()); };
    if (!qan::sentu::utilityQueue().async(task)) task();
}

std::string SentuLocalService::token() {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->started) return {};
    }
    return state_->loadedToken();
}

SentuKeyGenerator* SentuLocalService::keyGenerator() {
    std::lock_guard lock(state_->mutex);
    return state_->started ? &state_->generator : nullptr;
}
