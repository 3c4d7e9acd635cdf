#include "update_test_support.h"

#include <chrono>
#include <sodium.h>

#include <nlohmann/json.hpp>

namespace {

std::string base64(const unsigned char* data, size_t size) {
    std::string out(sodium_base64_ENCODED_LEN(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

}  // namespace

KeyPair::KeyPair() {
    static_assert(sizeof pk == crypto_sign_PUBLICKEYBYTES &&
                  sizeof sk == crypto_sign_SECRETKEYBYTES);
    if (sodium_init() < 0) std::abort();
    crypto_sign_keypair(pk, sk);
}

std::string KeyPair::publicKey() const { return base64(pk, sizeof pk); }

std::string KeyPair::sign(const std::string& data) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(data.data()),
                         data.size(), sk);
    return base64(sig, sizeof sig);
}

void InstallingDriver::showUpdateFound(const SUAppcastItem&, int64_t stage,
                                       std::function<void(SUUserUpdateChoice)> reply) {
    {
        std::lock_guard lock(mutex);
        shownStage = stage;
    }
    reply(choice);
}

void InstallingDriver::showUpdateInstalledAndRelaunched(bool wasRelaunched,
                                                        std::function<void()> ack) {
    {
        std::lock_guard lock(mutex);
        relaunched = wasRelaunched;
    }
    ack();
}

void InstallingDriver::showUpdaterError(const QANError& error, std::function<void()> ack) {
    {
        std::lock_guard lock(mutex);
        shownError = error;
    }
    ack();
}

void CycleRecorder::didAbortWithError(LoderoUpgrader&, const QANError& error) {
    std::lock_guard lock(mutex_);
    aborted = error;
}

void CycleRecorder::didFinishUpdateCycleForUpdateCheck(LoderoUpgrader&, SUUpdateCheck kind,
                                                       const std::optional<QANError>&) {
    std::lock_guard lock(mutex_);
    finished_ = true;
    finishedKind = kind;
    changed_.notify_all();
}

bool CycleRecorder::waitForCycle() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [this] { return finished_; });
}

std::vector<std::string> CycleRecorder::events() {
    std::lock_guard lock(mutex_);
    return events_;
}

void CycleRecorder::note(const std::string& event) {
    std::lock_guard lock(mutex_);
    events_.push_back(event);
}

SignedFeed::SignedFeed(const std::string& archive, const std::string& version,
                       const std::string& signature)
    : server({{"/u.zip", archive}}) {
    const nlohmann::json feed{{"items",
                               {{{"version", version},
                                 {"url", server.url("/u.zip")},
                                 {"length", archive.size()},
                                 {"edSignature", signature}}}}};
    server.setRoute("/appcast.json", feed.dump());
    gray = nlohmann::json{{"apkBasicInfo", {{"plistUrl", server.url("/appcast.json")}}}}.dump();
}

std::shared_ptr<LoderoUpgradeConfiguration> testConfiguration(
    const std::string& publicKey, std::shared_ptr<SUUserDriver> driver) {
    auto config = std::make_shared<LoderoUpgradeConfiguration>();
    config->appId = "app";
    config->appKey = "key";
    config->bundleId = "com.velmora.qanmac";
    config->appVersion = "3.1";
    config->edPublicKey = publicKey;
    config->userDriver = std::move(driver);
    return config;
}
