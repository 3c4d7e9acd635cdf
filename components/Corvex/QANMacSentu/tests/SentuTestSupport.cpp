#include "SentuTestSupport.h"

#include <chrono>

#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/dispatch/main_loop.h"
#include "tessel/libTessel/Tessel.h"

namespace {

class FakeServiceAdapter final : public SentuService {
  public:
    explicit FakeServiceAdapter(std::shared_ptr<FakeSentuService> state)
        : state_(std::move(state)) {}

    void setMainInstance(bool isMain) override {
        std::lock_guard lock(state_->mutex);
        state_->mainInstance = isMain;
    }
    void setDebugMode(bool debug) override {
        std::lock_guard lock(state_->mutex);
        state_->debug = debug;
    }
    void setLogCallback(LogCallback callback) override {
        std::lock_guard lock(state_->mutex);
        state_->log = std::move(callback);
    }
    void start() override {
        std::lock_guard lock(state_->mutex);
        state_->started = true;
    }
    SentuContent fetchSync() override {
        std::lock_guard lock(state_->mutex);
        return state_->syncContent;
    }
    void fetchAsync(FetchCompletion completion) override {
        SentuContent content;
        {
            std::lock_guard lock(state_->mutex);
            ++state_->asyncFetches;
            if (state_->holdAsync) {
                state_->heldCompletions.push_back(std::move(completion));
                return;
            }
            content = state_->asyncContent;
        }
        std::thread([completion, content] { completion(content); }).join();
    }
    std::string token() override {
        std::lock_guard lock(state_->mutex);
        return state_->token;
    }
    std::string version() const override { return "fake-1"; }
    SentuKeyGenerator* keyGenerator() override {
        std::lock_guard lock(state_->mutex);
        return state_->hasKeyGenerator ? &generator_ : nullptr;
    }

  private:
    // Makes its key from its inputs, so tests see what it was given.
    struct Generator final : SentuKeyGenerator {
        bool initialize(const std::string& appKey, const std::string& appVersion) override {
            prefix = appKey + "|" + appVersion;
            return true;
        }
        std::optional<std::string> generate(const std::string& busId, const std::string& sentu36,
                                            const std::string& busInfos) override {
            return prefix + "|" + busId + "|" + sentu36 + "|" + busInfos;
        }
        std::string prefix;
    };

    std::shared_ptr<FakeSentuService> state_;
    Generator generator_;
};

}  // namespace

void FakeSentuService::releaseAsync(const SentuContent& content) {
    std::vector<SentuService::FetchCompletion> held;
    {
        std::lock_guard lock(mutex);
        held.swap(heldCompletions);
    }
    for (auto& completion : held) completion(content);
}

int FakeSentuService::fetchesSoFar() {
    std::lock_guard lock(mutex);
    return asyncFetches;
}

SentuFixture::SentuFixture() {
    QANMacLog::setupIsRelease(true, "sentu_tests", "");
    QANMacLog::registerBypassHandler([this](QANMacLogLevel, const std::string&, const std::string&,
                                            const std::string&, int32_t,
                                            const std::string& message) {
        std::lock_guard lock(mutex_);
        logs_.push_back(message);
    });
    const std::string kvRoot = (root.path() / "kv").string();
    Tessel::initializeTessel(kvRoot);
    store = std::make_unique<QANMacTessel>(Tessel::tesselWithID("sentu_public", kvRoot));
    observer_ = qan::notify::NotificationCenter::defaultCenter().addObserver(
        QANMacSentuDidBecomeReadyNotification, [this](const qan::notify::Notification& note) {
            std::lock_guard lock(mutex_);
            notifications_.push_back(note.userInfo);
        });
}

SentuFixture::~SentuFixture() {
    observer_.reset();
    qan::dispatch::mainLoop().runUntilIdle();
    qanmaclog::testing::resetLoggers();
}

std::unique_ptr<QANMacSentu> SentuFixture::makeSentu() {
    return std::make_unique<QANMacSentu>(QANMacSentu::Environment{
        [state = service](const std::string&) -> std::unique_ptr<SentuService> {
            return std::make_unique<FakeServiceAdapter>(state);
        },
        [this]() -> QANMacTessel& { return *store; }});
}

std::unique_ptr<QANMacSentu> SentuFixture::makeReadySentu(const std::string& appKey) {
    auto sentu = makeSentu();
    sentu->setupWithAppKey(appKey, true);
    return sentu;
}

QANMacSentu::SentuBlock SentuFixture::recorder() {
    return [this](const std::string& q16, const std::string& q36) {
        std::lock_guard lock(mutex_);
        answers_.emplace_back(q16, q36);
        answerThreads_.push_back(std::this_thread::get_id());
    };
}

std::vector<SentuFixture::Answer> SentuFixture::answers() {
    std::lock_guard lock(mutex_);
    return answers_;
}

std::size_t SentuFixture::answerCount() { return answers().size(); }

bool SentuFixture::answeredOnlyOnMainThread() {
    std::lock_guard lock(mutex_);
    for (auto id : answerThreads_) {
        if (id != std::this_thread::get_id()) return false;
    }
    return true;
}

std::vector<qan::notify::UserInfo> SentuFixture::readyNotifications() {
    std::lock_guard lock(mutex_);
    return notifications_;
}

std::vector<std::string> SentuFixture::logLines() {
    std::lock_guard lock(mutex_);
    return logs_;
}

bool SentuFixture::drainUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (true) {
        qan::dispatch::mainLoop().runUntilIdle();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void SentuFixture::settle(QANMacSentu& sentu) {
    sentu.getToken();  // waits until the facade's queue has run what came before
    bool drained = false;
    qan::dispatch::mainQueue().async([&drained] { drained = true; });
    drainUntil([&drained] { return drained; });
}

std::string SentuFixture::stored(const std::string& key) {
    return store->getStringForKey(key).value_or(std::string());
}
