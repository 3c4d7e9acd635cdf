#pragma once
// The one HTTP client of the SDK bundle: backend JSON commands (signed, judged, measured and
// reported in a sampled statistics event) and plain HTTP requests.
//
//   auto& http = QANMacHttp::sharedInstance();
//   auto cmd = QANMacJsonCmdRequest::initV3WithApi("qanmac_get_sentu_by_token", body);
//   http.sendQANJsonCmd(cmd,
//       [](const std::shared_ptr<QANMacJsonCmdResponse>& rsp) { use(rsp->responseObject); },
//       [](const QANError& error) { report(error); });
//
// Commands and requests may be sent from any thread; listeners and the statistics report run
// on the completion queue (the main queue unless the environment names another), so a program
// must run its main loop. Errors never escape as exceptions.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "QANMacHttp/QANMacHttpEnvironment.h"
#include "QANMacHttp/QANMacHttpErrors.h"
#include "QANMacHttp/QANMacHttpListener.h"
#include "QANMacHttp/QANMacHttpRequest.h"
#include "QANMacHttp/QANMacHttpResponse.h"
#include "QANMacHttp/QANMacHttpTaskMetrics.h"
#include "QANMacHttp/QANMacJsonCmdRequest.h"
#include "qan/error/qan_error.h"

inline constexpr const char* QANMacJsonCmdEnvTypeKey = "qan_mac_json_cmd_env_type";
inline constexpr const char* QANMacJsonCmdStatEventCode = "QAN_MAC_JSON_CMD_STAT";

class QANMacHttp {
  public:
    using JsonCmdSuccess = std::function<void(const std::shared_ptr<QANMacJsonCmdResponse>&)>;
    using HttpSuccess = std::function<void(const std::shared_ptr<QANMacHttpResponse>&)>;
    using Failure = std::function<void(const QANError&)>;
    using DictionaryBlock = std::function<std::optional<nlohmann::json>()>;

    // Created on first use with QANMacHttpEnvironment::system(); reads the time-out and the
    // report ratios from remote configuration then.
    static QANMacHttp& sharedInstance();

    explicit QANMacHttp(QANMacHttpEnvironment environment, QANMacHttpSettings settings = {});
    // Stops the session; commands still in flight end with a transport error.
    ~QANMacHttp();
    QANMacHttp(const QANMacHttp&) = delete;
    QANMacHttp& operator=(const QANMacHttp&) = delete;

    void sendQANJsonCmd(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                        const std::shared_ptr<IQANMacJsonCmdListener>& listener);
    void sendQANJsonCmd(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                        JsonCmdSuccess success, Failure failure);
    void sendHttpRequest(const std::shared_ptr<QANMacHttpRequest>& request,
                         const std::shared_ptr<IQANMacHttpListener>& listener);
    void sendHttpRequest(const std::shared_ptr<QANMacHttpRequest>& request, HttpSuccess success,
                         Failure failure);

    void setCommHeaderBlock(DictionaryBlock block);
    std::optional<nlohmann::json> getCommonHeaders() const;
    // The answer's keys are merged into every statistics event; an exception is caught.
    void setCustomReportParamsBlock(DictionaryBlock block);

    uint64_t getCurJsonCmdEnvType() const;
    void setJsonCmdEnvType(uint64_t envType);
    static int64_t getCurSystemTimeByMilliSec();

    double defaultTimeout() const;
    void setDefaultTimeout(double seconds);
    int64_t successReportRatio() const;
    void setSuccessReportRatio(int64_t ratio);
    int64_t failureReportRatio() const;
    void setFailureReportRatio(int64_t ratio);

    QANMacHttpSettings settings() const;
    void setSettings(const QANMacHttpSettings& settings);

    // What commands sign with.
    std::string sentu36() const;
    QANLoginInfo currentLogin() const;
    std::string networkAuthToken() const;

    // The host of a command without a domain: the release host when forced, else the host of
    // the current environment; empty for an unknown environment.
    std::string chooseHost(const QANMacJsonCmdRequest& request) const;

    // Statistics.
    int64_t getReportRatio(bool success) const;
    bool isHitReport(int64_t ratio) const;
    void reportJsonCmdStat(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                           const std::shared_ptr<QANMacJsonCmdResponse>& response,
                           const std::optional<QANError>& error,
                           const std::optional<QANMacHttpTaskInfo>& task);
    // Fills the measurements of the command in flight under the task's identifier.
    void collectNetworkMetrics(const QANMacHttpTaskMetrics& metrics, uint64_t taskIdentifier);

    struct Core;

  private:
    std::shared_ptr<Core> core_;
};
