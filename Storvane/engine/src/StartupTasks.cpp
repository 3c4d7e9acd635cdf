#include "StorvaneEngine/StartupTasks.h"

#include "StoreLog.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvaneEngine/FetchAppConfigTask.h"
#include "qan/uuid/uuid.h"

std::string CheckForUpdatePrerequisiteTask::generateId() { return qan::uuid::randomUpperCase(); }

CheckForUpdatePrerequisiteTask::CheckForUpdatePrerequisiteTask(std::string identifier)
    : identifier_(std::move(identifier)) {}

void CheckForUpdatePrerequisiteTask::executeTask(Done done) {
    STORE_LOG_INFO("CheckForUpdatePrerequisiteTask",
                   "the updaters' readiness is not awaited yet; the check may go on");
    done();
}

CheckForUpdateTask::CheckForUpdateTask(int64_t checkType)
    : checkType_(checkType), identifier_(qan::uuid::randomUpperCase()) {}

void CheckForUpdateTask::executeTask(Done done) {
    STORE_LOG_INFO("CheckForUpdateTask",
                   "checkType:%lld isInitTask:%d: the start-up update check is not built yet",
                   static_cast<long long>(checkType_), isInitTask_ ? 1 : 0);
    done();
}

std::shared_ptr<StartEngineTask> StartEngineTask::taskWithEngineType(int64_t engineType,
                                                                     std::string source) {
    return std::make_shared<StartEngineTask>(engineType, std::move(source));
}

StartEngineTask::StartEngineTask(int64_t engineType, std::string source)
    : engineType_(engineType),
      source_(std::move(source)),
      identifier_(qan::uuid::randomUpperCase()) {}

std::string StartEngineTask::taskName() const {
    return engineType_ == EngineModule::kExeEngine ? "StartEngineTask(wine)"
                                                   : "StartEngineTask(engine)";
}

void StartEngineTask::executeTask(Done done) {
    EngineModule::sharedInstance().startEngine(
        engineType_ == EngineModule::kExeEngine, source_, false,
        [done](int code, const std::string& message) {
            STORE_LOG_INFO("StartEngineTask", "engine start answered %d %@", code, message.c_str());
            done();
        });
}

FetchAppConfigStartupTask::FetchAppConfigStartupTask(std::string identifier)
    : identifier_(std::move(identifier)) {}

void FetchAppConfigStartupTask::executeTask(Done done) {
    auto task = std::make_shared<FetchAppConfigTask>(identifier_);
    task->executeTaskWithCompletion(
        [task, done](bool success, const std::optional<std::string>& error) {
            STORE_LOG_INFO("FetchAppConfigTask", "finished success:%d error:%@", success ? 1 : 0,
                           error.value_or("").c_str());
            done();
        });
}
