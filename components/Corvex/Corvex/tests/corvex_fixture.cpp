#include "corvex_fixture.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "Corvex/testing/BundleReset.h"
#include "QANMacSentu/SentuLocalService.h"
#include "qan/dispatch/main_loop.h"

namespace corvex::testing {

bool runMainLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

namespace {

class FakeMonitor final : public SentuReachabilityMonitor {
  public:
    explicit FakeMonitor(std::shared_ptr<FakeNetwork> network) : network_(std::move(network)) {}

    SentuNetworkStatus currentStatus() override {
        std::lock_guard lock(network_->mutex);
        return network_->status;
    }
    bool start(StatusCallback callback) override {
        std::lock_guard lock(network_->mutex);
        network_->callback = std::move(callback);
        ++network_->started;
        return true;
    }
    void stop() override {
        std::lock_guard lock(network_->mutex);
        network_->callback = nullptr;
        ++network_->stopped;
    }

  private:
    std::shared_ptr<FakeNetwork> network_;
};

}  // namespace

void FakeNetwork::change(SentuNetworkStatus to) {
    SentuReachabilityMonitor::StatusCallback deliver;
    {
        std::lock_guard lock(mutex);
        status = to;
        deliver = callback;
    }
    if (deliver) deliver(to);
}

bool FakeNetwork::running() {
    std::lock_guard lock(mutex);
    return callback != nullptr;
}

void useFakeNetwork(const std::shared_ptr<FakeNetwork>& network) {
    Corvex::sharedInstance().setSentuWatchEnvironment(
        {[network] { return std::make_unique<FakeMonitor>(network); },
         [network] {
             std::lock_guard lock(network->mutex);
             return network->now;
         }});
}

void CorvexTest::SetUp() {
    QANMacLog::registerBypassHandler(
        [records = records_](QANMacLogLevel level, const std::string& tag, const std::string&,
                             const std::string&, int32_t, const std::string& message) {
            std::lock_guard lock(records->mutex);
            records->all.push_back({level, tag, message});
        });
}

void CorvexTest::TearDown() { corvex::testing::resetBundle(); }

CorvexConfig CorvexTest::baseConfig() {
    CorvexConfig config;
    config.identifier = "corvextest";
    config.destDictName = "CorvexTest";
    config.crellAppId = "crash-app";
    config.crellAppKey = "crash-key";
    config.dataReportAppKey = "report-key";
    config.loderoAppId = "config-app";
    config.loderoAppKey = "config-key";
    config.disableCrell = true;
    return config;
}

void CorvexTest::blockLocalIdentity() {
    const std::filesystem::path folder = SentuLocalService::defaultFolder();
    std::filesystem::create_directories(folder.parent_path());
    std::ofstream(folder) << "not a folder";
}

SetupResult CorvexTest::setupAndWait(const std::optional<CorvexConfig>& config) {
    auto result = std::make_shared<SetupResult>();
    Corvex::sharedInstance().setupWithConfig(config, [result](bool success, const QANError& error) {
        result->finished = true;
        result->success = success;
        result->error = error;
    });
    EXPECT_TRUE(runMainLoopUntil([&] { return result->finished; })) << "set-up never finished";
    return *result;
}

std::vector<LogRecord> CorvexTest::records() const {
    std::lock_guard lock(records_->mutex);
    return records_->all;
}

std::vector<std::string> CorvexTest::messagesWith(const std::string& text) const {
    std::vector<std::string> found;
    for (const auto& record : records()) {
        if (record.message.find(text) != std::string::npos) found.push_back(record.message);
    }
    return found;
}

int CorvexTest::indexOf(const std::string& text) const {
    const auto all = records();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].message.find(text) != std::string::npos) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace corvex::testing
