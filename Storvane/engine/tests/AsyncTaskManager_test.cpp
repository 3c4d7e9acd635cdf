#include "StorvaneEngine/AsyncTaskManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/eventually.h"

namespace {

// Records its start; finishes when released (or at once), from another thread.
class ProbeTask : public AsyncTask {
  public:
    ProbeTask(std::string id, std::vector<std::string>& starts, std::mutex& mutex, bool hold)
        : id_(std::move(id)), starts_(starts), mutex_(mutex), hold_(hold) {}
    std::string taskIdentifier() const override { return id_; }
    std::string taskName() const override { return "probe-" + id_; }
    void executeTask(Done done) override {
        {
            std::lock_guard lock(mutex_);
            starts_.push_back(id_);
        }
        if (hold_) {
            done_ = std::move(done);
            return;
        }
        std::thread([done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            done();
            done();  // a second call is ignored
        }).detach();
    }
    void release() { done_(); }
    bool started() {
        std::lock_guard lock(mutex_);
        return std::find(starts_.begin(), starts_.end(), id_) != starts_.end();
    }

  private:
    std::string id_;
    std::vector<std::string>& starts_;
    std::mutex& mutex_;
    bool hold_;
    Done done_;
};

TEST(AsyncTaskManager, ChainRunsInOrderWhileAnIndependentTaskRunsBeside) {
    AsyncTaskManager manager;
    std::vector<std::string> starts;
    std::mutex mutex;
    auto check = std::make_shared<ProbeTask>("check", starts, mutex, false);
    auto android = std::make_shared<ProbeTask>("android", starts, mutex, true);
    auto windows = std::make_shared<ProbeTask>("windows", starts, mutex, false);
    auto fetch = std::make_shared<ProbeTask>("fetch", starts, mutex, true);
    std::atomic<bool> checkCompleted{false};
    std::atomic<bool> windowsSawCompletion{false};
    manager.addTask(check, [&] { checkCompleted = true; });
    manager.addTask(android);
    manager.addTask(windows, [&] { windowsSawCompletion = checkCompleted.load(); });
    manager.addTaskDependencySequentiallyWithIdentifiers({"check", "android", "windows"});
    manager.addTask(fetch);
    manager.startAllTasks();

    ASSERT_TRUE(qan::testsupport::eventually([&] { return android->started(); }))
        << "the Android start never followed the check";
    EXPECT_TRUE(checkCompleted) << "a task's completion runs before its followers start";
    EXPECT_TRUE(fetch->started()) << "a task without dependencies runs beside the chain";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(windows->started()) << "the Windows start waits for the Android one";

    android->release();
    ASSERT_TRUE(qan::testsupport::eventually([&] {
        return manager.finishedTaskIdentifiers().size() == 3;
    })) << "the chain never finished";
    EXPECT_EQ(manager.finishedTaskIdentifiers(),
              (std::vector<std::string>{"check", "android", "windows"}));
    EXPECT_TRUE(windowsSawCompletion);
    fetch->release();
    ASSERT_TRUE(qan::testsupport::eventually(
        [&] { return manager.finishedTaskIdentifiers().size() == 4; }));
}

TEST(AsyncTaskManager, UnknownIdentifiersAndRepeatedTasksDoNotStopTheChain) {
    AsyncTaskManager manager;
    std::vector<std::string> starts;
    std::mutex mutex;
    auto first = std::make_shared<ProbeTask>("first", starts, mutex, false);
    auto second = std::make_shared<ProbeTask>("second", starts, mutex, false);
    manager.addTask(first);
    manager.addTask(first);  // refused, logged
    manager.addTask(second);
    manager.addTaskDependencySequentiallyWithIdentifiers({"first", "missing", "second"});
    manager.startAllTasks();
    ASSERT_TRUE(qan::testsupport::eventually(
        [&] { return manager.finishedTaskIdentifiers().size() == 2; }));
    EXPECT_EQ(manager.finishedTaskIdentifiers(), (std::vector<std::string>{"first", "second"}));
}

}  // namespace
