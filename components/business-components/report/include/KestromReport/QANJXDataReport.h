#pragma once
// The shared reporter: business code reports event codes through it, and the exposure SDK
// hands every formatted event back to it, to be completed with page, card and element ids and
// passed to the analytics facade.
//
//   QANJXDataReportManager::sharedInstance().setupReport(/*debug=*/false);  // once, at start
//   QANJXDataReporter().reportEventCode("show_app", {{"open_cardid", "menubar"}});
//   QANJXDataReporter().reportEventCodeImmediately("toggle_status", params);
//
// Queued reports and queued hand-offs run in order on the serial queue
// "com.velmora.qanmac.datareport.queue". Any thread may call any member after set-up.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"
#include "KestromReport/QANDataReportParamsBuilder.h"
#include "Trackwell/TRWJXChannelReportDelegate.h"
#include "Trackwell/TWTrackwell.h"
#include "Trackwell/TWTrackwellListenerInterface.h"
#include "Trackwell/TWTrackwellLoggerInterface.h"
#include "qan/dispatch/serial_queue.h"

class QANMacDataReport;

// The debug flag of the last set-up, handed to the exposure SDK as its debug mode.
extern std::atomic<bool> gIsDebug;

class QANJXDataReport final : public TWTrackwellLoggerInterface,
                              public TRWJXChannelReportDelegate,
                              public TWTrackwellListenerInterface {
  public:
    using Completion = std::function<void()>;

    struct Environment {
        TWTrackwell* sdk = nullptr;
        QANMacDataReport* analytics = nullptr;
        QANDataReportParamsBuilder* paramsBuilder = nullptr;
        qan::dispatch::Queue* mainQueue = nullptr;  // where views collect their ids
    };

    static QANJXDataReport& sharedInstance();

    explicit QANJXDataReport(Environment environment);
    QANJXDataReport(const QANJXDataReport&) = delete;
    QANJXDataReport& operator=(const QANJXDataReport&) = delete;

    void setup(bool isDebug, const std::string& documentPath,
               QANDataReportParamsBuilder::BaseParamsBlock baseParamsBlock);
    void initJXSDK();

    // `immediately` runs the report on the caller's thread, else it is queued; the completion
    // says only that the SDK has been called.
    void reportEventCode(const std::string& code, const nlohmann::json& params, bool immediately,
                         Completion completion);
    void reportEventCode(const std::string& code, const nlohmann::json& params,
                         Completion completion);
    void reportEventCode(const std::string& code, const nlohmann::json& params);
    void reportEventCodeImmediately(const std::string& code, const nlohmann::json& params);
    // A model is reported as its JSON, taken at the call.
    void reportEventCode(const std::string& code, const QANBaseModel& model, bool immediately,
                         Completion completion);
    void reportEventCode(const std::string& code, const QANBaseModel& model, Completion completion);
    void reportEventCode(const std::string& code, const QANBaseModel& model);
    void reportEventCodeImmediately(const std::string& code, const QANBaseModel& model);
    // Straight to the SDK, on the caller's thread.
    void reportEventCode(const std::string& code, const nlohmann::json& params,
                         const std::shared_ptr<TWView>& view);
    void reportImpEventWithView(const std::shared_ptr<TWView>& view);
    void reportClickEventWithView(const std::shared_ptr<TWView>& view);
    void reportClickEventWithView(const std::shared_ptr<TWView>& view, bool immediately);

    bool isOnReportQueue() const;

    // "udf_kv" helpers: a JSON object text to a dictionary and back.
    static std::optional<nlohmann::json> decodeUdfKvToDict(const std::string& text);
    static void addParamToUdfDict(nlohmann::json* dict, const std::string& key,
                                  const std::optional<nlohmann::json>& value);
    static std::string encodeUdfDict(const std::optional<nlohmann::json>& dict,
                                     const std::string& original);

    // The SDK's calls.
    void logLevel(int level, const std::string& str) override;
    bool jxReportEvent(const TRWReportEvent& event) override;
    void trackwell(TWTrackwell& sdk, const std::shared_ptr<TWView>& view) override;
    void trackwell(TWTrackwell& sdk, const std::shared_ptr<TWView>& view,
                   int64_t elapsedTimeMs) override;

    // Completes one formatted event and passes it to the analytics facade.
    void handOff(const TRWReportEvent& event);

  private:
    void submit(bool immediately, std::function<void()> work);

    Environment env_;
    qan::dispatch::SerialQueue reportQueue_{"com.velmora.qanmac.datareport.queue"};
};

// The shared reporter.
QANJXDataReport& QANJXDataReporter();
