#pragma once
// The state of one device-identifier facade. Every field below the version is read and
// written only on `protectionQueue`; callbacks from other threads hop onto it first.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QANMacSentu/QANMacSentu.h"
#include "qan/dispatch/serial_queue.h"

struct QANMacSentu::Core : std::enable_shared_from_this<QANMacSentu::Core> {
    explicit Core(Environment env) : environment(std::move(env)) {}

    // On the queue.
    void setup(const std::string& key, bool isRelease);
    bool checkInitialized();
    void beginFetch(SentuBlock block);
    void applyContent(const SentuContent& content);
    void onFetchCompleted(const SentuContent& content);
    void finishFetch(const std::string& q16, const std::string& q36);
    void runTokenExchange();
    void onTokenExchangeAnswer(const nlohmann::json& response);
    void postSentuReadyNotification_unsafeQ16(const std::string& q16, const std::string& q36);
    std::string cachedIdentifier(bool longIdentifier);
    std::string uskey(const std::string& busId, const std::string& busInfos);
    std::string persisted(const char* key);
    void persist(const std::string& value, const char* key);

    // Any thread.
    static void answer(const SentuBlock& block, const std::string& q16, const std::string& q36);

    const Environment environment;

    std::mutex versionMutex;
    std::optional<std::string> version;  // the service's, once set up

    std::unique_ptr<SentuService> instSentuService;
    SentuContent sentuContent;
    std::string sentu;
    std::string sentuNew;
    bool isInitialized = false;
    std::string appKey;
    bool firstFetchFinished = false;
    bool fetchInFlight = false;
    std::vector<SentuBlock> pendingSentuBlocks;
    TokenExchangeProxy tokenExchangeProxy;
    NetworkReachableProvider networkReachableProvider;
    bool uskeyReady = false;

    // Last member: destroyed first, so the tasks it still runs see every other field.
    qan::dispatch::SerialQueue protectionQueue{"com.velmora.qanfusion.sentuProtectionQueue"};
};
