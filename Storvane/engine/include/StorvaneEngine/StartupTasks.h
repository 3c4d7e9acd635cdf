#pragma once
// The tasks of the store's start-up chain: prerequisites of the update check, the update
// check, the start of each engine, and the per-app configuration fetch beside them.
//
//   auto check = std::make_shared<CheckForUpdateTask>(0);
//   check->setIsInitTask(true);
//   auto android = StartEngineTask::taskWithEngineType(0, "冷启动");
//   AsyncTaskManager::sharedInstance().addTask(check);
//
// The update machinery and the engine starts come with their subsystems; until then the
// prerequisite and update-check tasks finish at once and a start task asks EngineModule,
// which logs. Each task logs what it did under its own name.

#include <cstdint>
#include <memory>
#include <string>

#include "StorvaneEngine/AsyncTaskManager.h"

class CheckForUpdatePrerequisiteTask : public AsyncTask {
  public:
    // A new UUID text.
    static std::string generateId();
    explicit CheckForUpdatePrerequisiteTask(std::string identifier);

    std::string taskIdentifier() const override { return identifier_; }
    std::string taskName() const override { return "CheckForUpdatePrerequisiteTask"; }
    void executeTask(Done done) override;

  private:
    std::string identifier_;
};

class CheckForUpdateTask : public AsyncTask {
  public:
    // Check type 0 is the start-up check.
    explicit CheckForUpdateTask(int64_t checkType);

    void setIsInitTask(bool isInitTask) { isInitTask_ = isInitTask; }
    bool isInitTask() const { return isInitTask_; }
    std::string taskIdentifier() const override { return identifier_; }
    std::string taskName() const override { return "CheckForUpdateTask"; }
    void executeTask(Done done) override;

  private:
    int64_t checkType_;
    bool isInitTask_ = false;
    std::string identifier_;
};

class StartEngineTask : public AsyncTask {
  public:
    // Engine type 0 Android, 1 Windows; the source names the start in logs and reports.
    static std::shared_ptr<StartEngineTask> taskWithEngineType(int64_t engineType,
                                                               std::string source);
    StartEngineTask(int64_t engineType, std::string source);

    int64_t engineType() const { return engineType_; }
    std::string taskIdentifier() const override { return identifier_; }
    std::string taskName() const override;
    void executeTask(Done done) override;

  private:
    int64_t engineType_;
    std::string source_;
    std::string identifier_;
};

// FetchAppConfigTask on the task manager.
class FetchAppConfigStartupTask : public AsyncTask {
  public:
    explicit FetchAppConfigStartupTask(std::string identifier);

    std::string taskIdentifier() const override { return identifier_; }
    std::string taskName() const override { return "FetchAppConfigTask"; }
    void executeTask(Done done) override;

  private:
    std::string identifier_;
};
