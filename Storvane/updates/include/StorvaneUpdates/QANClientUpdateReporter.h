#pragma once
// The update events of the store ("market") and the engines, each with the update record's
// base fields: "code", "msg" and, for the engines, "format_type" ("apk" or "exe").
//
//   QANClientUpdateReporter::sharedInstance().reportEngineFindValidUpdateEventWithFormatType("apk");
//   QANClientUpdateReporter::sharedInstance().reportMarketFailedToDownloadUpdateEvent(-1,
//   "timeout");
//
// This is the reporting part the update framework's delegates use; the lifecycle, check and
// configuration events come with the updates subsystem. Any thread may call.

#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

class QANClientUpdateReporter {
  public:
    // Reports through the reporting facade, queued.
    using Sink = std::function<void(const std::string& code, const nlohmann::json& params)>;

    static constexpr const char* kEngineFindValidUpdateEvent = "engine_find_valid_update";
    static constexpr const char* kEngineWillDownloadUpdateEvent = "engine_will_download_update";
    static constexpr const char* kEngineDidDownloadUpdateEvent = "engine_did_download_update";
    static constexpr const char* kEngineWillExtractUpdateEvent = "engine_will_extract_update";
    static constexpr const char* kEngineDidExtractUpdateEvent = "engine_did_extract_update";
    static constexpr const char* kEngineFailedToDownloadUpdateEvent =
        "engine_failed_to_download_update";
    static constexpr const char* kEngineCheckForAppcastUpdateFinishedEvent =
        "engine_check_for_appcast_update_finished";
    static constexpr const char* kMarketFindValidUpdateEvent = "market_find_valid_update";
    static constexpr const char* kMarketWillDownloadUpdateEvent = "market_will_download_update";
    static constexpr const char* kMarketDidDownloadUpdateEvent = "market_did_download_update";
    static constexpr const char* kMarketWillExtractUpdateEvent = "market_will_extract_update";
    static constexpr const char* kMarketDidExtractUpdateEvent = "market_did_extract_update";
    static constexpr const char* kMarketFailedToDownloadUpdateEvent =
        "market_failed_to_download_update";
    static constexpr const char* kMarketCheckForAppcastUpdateFinishedEvent =
        "market_check_for_appcast_update_finished";

    static QANClientUpdateReporter& sharedInstance();

    // An empty sink reports through QANJXDataReporter().
    explicit QANClientUpdateReporter(Sink sink = nullptr);

    void reportEngineFindValidUpdateEventWithFormatType(const std::string& formatType);
    void reportEngineWillDownloadUpdateEventWithFormatType(const std::string& formatType);
    void reportEngineDidDownloadUpdateEventWithFormatType(const std::string& formatType);
    void reportEngineWillExtractUpdateEventWithFormatType(const std::string& formatType);
    void reportEngineDidExtractUpdateEventWithFormatType(const std::string& formatType);
    void reportEngineFailedToDownloadUpdateEvent(int64_t code, const std::string& errorMsg,
                                                 const std::string& formatType);
    void reportEngineCheckForUpdateFinishedEvent(int64_t code, const std::string& msg,
                                                 const std::string& formatType);
    void reportMarketFindValidUpdateEvent();
    void reportMarketWillDownloadUpdateEvent();
    void reportMarketDidDownloadUpdateEvent();
    void reportMarketWillExtractUpdateEvent();
    void reportMarketDidExtractUpdateEvent();
    void reportMarketFailedToDownloadUpdateEvent(int64_t code, const std::string& errorMsg);
    void reportMarketCheckForUpdateFinishedEvent(int64_t code, const std::string& msg);

  private:
    void report(const char* code, int64_t errorCode, const std::string& msg,
                const std::string& formatType);

    Sink sink_;
};
