// The start-up task chain, begun once the download engine has answered its start.

#include <memory>

#include "StorvaneApp/AppDelegate.h"
#include "StorvaneEngine/AsyncTaskManager.h"
#include "StorvaneEngine/EngineModule.h"
#include "StorvaneEngine/FetchAppConfigTask.h"
#include "StorvaneEngine/StartupTasks.h"

namespace {
constexpr const char* kColdStart = "冷启动";
}

void AppDelegate::startAsyncTask() {
    AsyncTaskManager& manager = AsyncTaskManager::sharedInstance();
    auto prerequisite = std::make_shared<CheckForUpdatePrerequisiteTask>(
        CheckForUpdatePrerequisiteTask::generateId());
    auto check = std::make_shared<CheckForUpdateTask>(0);
    check->setIsInitTask(true);
    auto android = StartEngineTask::taskWithEngineType(EngineModule::kApkEngine, kColdStart);
    auto windows = StartEngineTask::taskWithEngineType(EngineModule::kExeEngine, kColdStart);
    manager.addTask(prerequisite);
    // Engine starts are allowed from the moment the start-up update check completes.
    manager.addTask(check, [] { EngineModule::sharedInstance().setCanStartEngine(true); });
    manager.addTask(android);
    manager.addTask(windows);
    manager.addTaskDependencySequentiallyWithIdentifiers(
        {prerequisite->taskIdentifier(), check->taskIdentifier(), android->taskIdentifier(),
         windows->taskIdentifier()});
    manager.addTask(std::make_shared<FetchAppConfigStartupTask>(FetchAppConfigTask::generateId()));
    manager.startAllTasks();
}
