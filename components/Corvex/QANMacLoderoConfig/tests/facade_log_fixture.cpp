#include "facade_log_fixture.h"

#include <utility>

#include "Ferrant/FRNetworkImpl.h"
#include "QANMacLog/testing/LoggersReset.h"
#include "qan/lifecycle/process_identity.h"

namespace qanfacade::testing {

void FakeConfigServer::reply(const nlohmann::json& configs) {
    replyText(nlohmann::json{{"configs", configs}}.dump());
}

void FakeConfigServer::replyText(const std::string& text) {
    std::lock_guard lock(mutex_);
    replyText_ = text;
    error_ = {};
}

void FakeConfigServer::fail(const QANError& error) {
    std::lock_guard lock(mutex_);
    error_ = error;
}

std::vector<nlohmann::json> FakeConfigServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeConfigServer::install() {
    FRNetworkImpl::sharedInstance()->setTransport(
        [this](const std::string&, const std::string& body, LoderoTalonNetworkCompletion done) {
            std::string text;
            QANError error;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(nlohmann::json::parse(body));
                text = replyText_;
                error = error_;
            }
            if (error) {
                done(std::nullopt, error);
            } else {
                done(text, {});
            }
        });
}

void FacadeTest::SetUp() {
    qan::lifecycle::ProcessIdentity identity;
    identity.bundleIdentifier = "com.velmora.qanmac";
    ASSERT_TRUE(qan::lifecycle::ProcessIdentity::set(identity));
    QANMacLog::setupIsRelease(true, "facade", "", QANMacLogLevelVerbose);
    QANMacLog::registerBypassHandler([this](QANMacLogLevel level, const std::string& tag,
                                            const std::string&, const std::string&, int32_t,
                                            const std::string& message) {
        std::lock_guard lock(mutex_);
        records_.push_back({level, tag, message});
    });
}

void FacadeTest::TearDown() {
    FRNetworkImpl::sharedInstance()->setTransport(nullptr);
    qanmaclog::testing::resetLoggers();
}

std::vector<LogRecord> FacadeTest::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<LogRecord> FacadeTest::recordsWith(const std::string& text) const {
    std::vector<LogRecord> found;
    for (const auto& record : records()) {
        if (record.message.find(text) != std::string::npos) {
            found.push_back(record);
        }
    }
    return found;
}

void FacadeTest::clearRecords() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

}  // namespace qanfacade::testing
