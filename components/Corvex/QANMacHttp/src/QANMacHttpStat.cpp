// The statistics event of every JSON command and the connection measurements it carries.

#include <exception>
#include <random>
#include <utility>

#include "HttpLog.h"
#include "NetworkMetrics.h"
#include "QANMacHttpCore.h"
#include "StatEvent.h"
#include "UrlParts.h"

namespace {

// Measurement key → event key, in the order the event lists them.
constexpr std::pair<const char*, const char*> kMeasurementFields[] = {
    {"remote_address", "m_remote_addr"},
    {"network_protocol", "m_net_proto"},
    {"reuse_conn", "m_reuse_conn"},
    {"use_proxy", "m_use_proxy"},
    {"dns_cost", "m_dns_cost"},
    {"tcp_cost", "m_tcp_cost"},
    {"ssl_cost", "m_ssl_cost"},
    {"request_cost", "m_req_cost"},
    {"wait_rsp_cost", "m_wait_rsp_cost"},
    {"response_cost", "m_rsp_cost"},
    {"dns_start_time", "m_dns_start_time"},
    {"dns_end_time", "m_dns_end_time"},
    {"connect_start_time", "m_conn_start_time"},
    {"connect_end_time", "m_conn_end_time"},
    {"ssl_start_time", "m_ssl_start_time"},
    {"ssl_end_time", "m_ssl_end_time"},
    {"request_start_time", "m_req_start_time"},
    {"request_end_time", "m_req_end_time"},
    {"response_start_time", "m_rsp_start_time"},
    {"response_end_time", "m_rsp_end_time"},
    {"request_header_bytes", "m_req_header_bytes"},
    {"request_body_bytes", "m_req_body_bytes"},
    {"response_header_bytes", "m_rsp_header_bytes"},
    {"response_body_bytes", "m_rsp_body_bytes"},
    {"total_sent_bytes", "m_total_sent_bytes"},
    {"total_received_bytes", "m_total_recv_bytes"},
};

std::string orUnknown(const std::string& text) { return text.empty() ? "unknown" : text; }

}  // namespace

void QANMacHttp::Core::collectNetworkMetrics(const QANMacHttpTaskMetrics& metrics,
                                             uint64_t taskIdentifier) {
    std::shared_ptr<QANMacJsonCmdRequest> request;
    {
        std::lock_guard lock(requestMapMutex);
        auto found = requestMap.find(taskIdentifier);
        if (found != requestMap.end()) request = found->second;
    }
    if (!request) {
        QANMACHTTP_LOG("[Task:%ld] No request found in requestMap",
                       static_cast<long>(taskIdentifier));
        return;
    }
    if (!request->networkMetrics.is_object()) {
        request->networkMetrics = nlohmann::json::object();
    }
    if (!qanmac_http::applyNetworkMetrics(request->networkMetrics, metrics)) {
        QANMACHTTP_LOG("[req:%ld] fetchStartDate is nil, cannot calculate relative times",
                       static_cast<long>(request->requestId));
    }
}

int64_t QANMacHttp::Core::reportRatio(bool success) const {
    return read(success ? &Core::successReportRatio : &Core::failureReportRatio);
}

bool QANMacHttp::Core::isHit(int64_t ratio) const {
    if (ratio <= 0) return false;
    if (ratio == 1) return true;
    const uint64_t bound = static_cast<uint64_t>(ratio);
    if (env.randomBelow) return env.randomBelow(bound) == 0;
    thread_local std::mt19937_64 engine{std::random_device{}()};
    return std::uniform_int_distribution<uint64_t>(0, bound - 1)(engine) == 0;
}

void QANMacHttp::Core::report(const std::shared_ptr<QANMacJsonCmdRequest>& request,
                              const std::shared_ptr<QANMacJsonCmdResponse>& response,
                              const std::optional<QANError>& error,
                              const std::optional<QANMacHttpTaskInfo>& task) {
    auto removeEntry = [this, &task] {
        if (!task) return;
        std::lock_guard lock(requestMapMutex);
        requestMap.erase(task->taskIdentifier);
    };
    if (!request || (!response && !error)) {
        removeEntry();
        return;
    }
    const long id = static_cast<long>(request->requestId);
    // Gathered as fields: the event is always logged but only sometimes sent.
    qanmac_http::StatEvent event;
    event.set("m_err_code", error ? error->code : 0);
    if (error) {
        event.set("m_err_msg", orUnknown(error->message));
        event.set("m_err_domain", orUnknown(error->domain));
    }
    if (request->bizCmd) event.set("m_cmd", *request->bizCmd);
    if (request->api) event.set("m_api", *request->api);
    if (!request->version.empty()) event.set("m_biz_version", request->version);
    if (request->scene) event.set("m_scene", *request->scene);
    if (request->bizStat) event.set("m_biz_extra", *request->bizStat);
    event.set("m_cost_time", static_cast<double>(QANMacHttp::getCurSystemTimeByMilliSec()) -
                                 request->startTimeStamp);
    event.set("m_timeout", static_cast<int64_t>(timeoutFor(*request) * 1000.0));
    event.set("m_method", request->isGet() ? "GET" : "POST");
    event.set("m_protocol_ver", request->isV2() ? "V2" : request->isV3() ? "V3" : "unknown");

    if (task && !task->currentUrl.empty()) {
        event.set("m_url", request->toUrlWithScheme(read(&Core::settings)->scheme));
        const qanmac_http::UrlParts parts = qanmac_http::splitUrl(task->currentUrl);
        event.set("m_protocol", orUnknown(parts.scheme));
        if (!parts.host.empty()) event.set("m_host", parts.host);
        event.set("m_port", parts.port ? *parts.port : (parts.scheme == "https" ? 443 : 80));
        if (task->httpStatus) event.set("m_http_status", *task->httpStatus);
        if (request->networkMetrics.is_object() && !request->networkMetrics.empty()) {
            for (const auto& [measurement, field] : kMeasurementFields) {
                auto found = request->networkMetrics.find(measurement);
                if (found != request->networkMetrics.end()) event.set(field, *found);
            }
        } else {
            QANMACHTTP_LOG("[req:%ld] No detailed network metrics available", id);
        }
    }

    const DictionaryBlock extras = read(&Core::customReportParamsBlock);
    if (extras) {
        try {
            std::optional<nlohmann::json> custom = extras();
            if (custom && custom->is_object()) {
                for (const auto& [key, value] : custom->items()) event.set(key, value);
            }
        } catch (const std::exception& exception) {
            QANMACHTTP_LOG("[req:%ld] customReportParamsBlock exception: %s", id, exception.what());
        } catch (...) {
            QANMACHTTP_LOG("[req:%ld] customReportParamsBlock exception: %s", id,
                           "unknown exception");
        }
    }

    const int64_t ratio = reportRatio(!error);
    event.set("m_report_ratio", ratio);
    const bool hit = isHit(ratio);
    std::optional<nlohmann::json> sent;
    if (hit && env.reportEvent) sent = event.toJson();
    // The event's text is long: it is written out on the log thread, off the completion queue.
    QANMACHTTP_LOG_MADE_LATER([event = std::move(event), hit] {
        return "reportJsonCmdStat:" + event.text() + ", isHit:" + (hit ? "1" : "0");
    });
    if (sent) env.reportEvent(QANMacJsonCmdStatEventCode, *sent);
    removeEntry();
}
