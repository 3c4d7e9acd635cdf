#pragma once
// Test doubles and helpers for the device-identifier facade.
//
//   SentuFixture f;                           // private root, log capture, public-store stand-in
//   auto sentu = f.makeSentu();               // a facade over a FakeSentuService
//   f.service->holdAsync = true;
//   sentu->getSENTUWithBlock(f.recorder());
//   f.service->releaseAsync({"q16", "q36"});
//   ASSERT_TRUE(f.drainUntil([&] { return f.answerCount() == 1; }));

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/notify/notification_center.h"
#include "qan/testsupport/test_root.h"

// What the fake service answers and what it was asked; shared between test and facade.
struct FakeSentuService {
    std::mutex mutex;
    SentuContent syncContent;
    SentuContent asyncContent;
    bool holdAsync = false;  // keep completions until releaseAsync()
    std::vector<SentuService::FetchCompletion> heldCompletions;
    int asyncFetches = 0;
    std::string token = "tok-7f3a91c2";
    bool hasKeyGenerator = true;
    bool started = false;
    bool debug = false;
    bool mainInstance = false;
    SentuService::LogCallback log;

    void releaseAsync(const SentuContent& content);
    int fetchesSoFar();
};

class SentuFixture {
  public:
    using Answer = std::pair<std::string, std::string>;

    SentuFixture();
    ~SentuFixture();

    std::unique_ptr<QANMacSentu> makeSentu();
    std::unique_ptr<QANMacSentu> makeReadySentu(const std::string& appKey = "app-key");

    // A callback that records its answer and the thread it ran on.
    QANMacSentu::SentuBlock recorder();
    std::vector<Answer> answers();
    std::size_t answerCount();
    bool answeredOnlyOnMainThread();

    std::vector<qan::notify::UserInfo> readyNotifications();
    std::vector<std::string> logLines();

    // Runs the main queue until `done` holds; false when it still does not after a long while.
    bool drainUntil(const std::function<bool()>& done);
    // Lets queued facade work and main-queue tasks run out.
    void settle(QANMacSentu& sentu);

    std::string stored(const std::string& key);

    qan::testsupport::TestRoot root;
    std::shared_ptr<FakeSentuService> service = std::make_shared<FakeSentuService>();
    std::unique_ptr<QANMacTessel> store;

  private:
    std::mutex mutex_;
    std::vector<Answer> answers_;
    std::vector<std::thread::id> answerThreads_;
    std::vector<qan::notify::UserInfo> notifications_;
    std::vector<std::string> logs_;
    qan::notify::ObserverToken observer_;
};
