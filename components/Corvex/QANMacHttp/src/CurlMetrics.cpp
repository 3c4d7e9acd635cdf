#include "CurlMetrics.h"

#include <algorithm>

#include <curl/curl.h>

#include "ProxyEnvironment.h"

namespace qanmac_http {

namespace {

// A curl phase time in milliseconds since the transfer's start; none when curl left it at 0
// (the phase did not happen).
std::optional<double> phase(CURL* easy, CURLINFO info) {
    curl_off_t micros = 0;
    if (curl_easy_getinfo(easy, info, &micros) != CURLE_OK || micros <= 0) {
        return std::nullopt;
    }
    return static_cast<double>(micros) / 1000.0;
}

int64_t count(CURL* easy, CURLINFO info) {
    curl_off_t value = 0;
    if (curl_easy_getinfo(easy, info, &value) != CURLE_OK) return 0;
    return std::max<int64_t>(value, 0);
}

std::optional<std::string> protocolName(long version) {
    switch (version) {
        case CURL_HTTP_VERSION_1_0:
            return "http/1.0";
        case CURL_HTTP_VERSION_1_1:
            return "http/1.1";
        case CURL_HTTP_VERSION_2_0:
            return "h2";
        case CURL_HTTP_VERSION_3:
            return "h3";
        default:
            return std::nullopt;
    }
}

}  // namespace

QANMacHttpTaskMetrics collectMetrics(void* handle, double redirectMs, double addedAt,
                                     std::optional<double> bodySentAt, bool bodyInline) {
    auto* easy = static_cast<CURL*>(handle);
    QANMacHttpTransactionMetrics t;

    // The last request's phases are placed after the redirects, where it started.
    const double start = redirectMs;
    const std::optional<double> lookup = phase(easy, CURLINFO_NAMELOOKUP_TIME_T);
    const std::optional<double> connect = phase(easy, CURLINFO_CONNECT_TIME_T);
    const std::optional<double> secure = phase(easy, CURLINFO_APPCONNECT_TIME_T);
    const std::optional<double> pretransfer = phase(easy, CURLINFO_PRETRANSFER_TIME_T);
    const std::optional<double> firstByte = phase(easy, CURLINFO_STARTTRANSFER_TIME_T);
    const std::optional<double> total = phase(easy, CURLINFO_TOTAL_TIME_T);
    auto at = [start](std::optional<double> offset) -> std::optional<double> {
        if (!offset) return std::nullopt;
        return start + *offset;
    };

    long connects = 0;
    curl_easy_getinfo(easy, CURLINFO_NUM_CONNECTS, &connects);
    t.reusedConnection = connects == 0;

    t.fetchStart = start;
    if (!t.reusedConnection) {
        t.domainLookupStart = start;
        t.domainLookupEnd = at(lookup);
        t.connectStart = at(lookup);
        t.connectEnd = secure ? at(secure) : at(connect);
        if (secure) {
            t.secureConnectionStart = at(connect);
            t.secureConnectionEnd = at(secure);
        }
    }
    t.requestStart = at(pretransfer);
    t.requestEnd = t.requestStart;
    if (bodySentAt && pretransfer && firstByte) {
        // Our own clock started a hair before curl's; keep the moment inside the phases.
        t.requestEnd = start + std::clamp(*bodySentAt - addedAt, *pretransfer, *firstByte);
    }
    t.responseStart = at(firstByte);
    t.responseEnd = at(total);

    char* ip = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_PRIMARY_IP, &ip) == CURLE_OK && ip && *ip) {
        t.remoteAddress = std::string(ip);
    }
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    t.networkProtocolName = protocolName(version);

    char* url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    t.proxyConnection = usesEnvironmentProxy(url ? url : "");

    long requestSize = 0;
    curl_easy_getinfo(easy, CURLINFO_REQUEST_SIZE, &requestSize);
    long headerSize = 0;
    curl_easy_getinfo(easy, CURLINFO_HEADER_SIZE, &headerSize);
    t.requestBodyBytes = count(easy, CURLINFO_SIZE_UPLOAD_T);
    t.requestHeaderBytes =
        std::max<int64_t>(requestSize - (bodyInline ? t.requestBodyBytes : 0), 0);
    t.responseHeaderBytes = std::max<long>(headerSize, 0);
    t.responseBodyBytes = count(easy, CURLINFO_SIZE_DOWNLOAD_T);

    QANMacHttpTaskMetrics metrics;
    metrics.transactions.push_back(std::move(t));
    return metrics;
}

}  // namespace qanmac_http
