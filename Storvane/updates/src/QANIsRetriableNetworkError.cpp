#include "StorvaneUpdates/QANIsRetriableNetworkError.h"

#include <algorithm>
#include <array>

#include "QANMacHttp/QANMacHttpErrors.h"

bool QANIsRetriableNetworkError(const std::optional<QANError>& error) {
    if (!error || !*error) return false;
    static constexpr std::array<int64_t, 7> kUrlCodes = {-1001, -1003, -1004, -1005,
                                                         -1006, -1009, -1200};
    // Resolve, connect, time-out, TLS connect, empty reply, send, receive, peer certificate.
    static constexpr std::array<int64_t, 8> kTransportCodes = {6, 7, 28, 35, 52, 55, 56, 60};
    auto holds = [](const auto& codes, int64_t code) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };
    if (error->domain == "NSURLErrorDomain" || error->domain == "kCFErrorDomainCFNetwork") {
        return holds(kUrlCodes, error->code);
    }
    if (error->domain == QANMacHttpErrorDomainTransport) {
        return holds(kTransportCodes, error->code);
    }
    return false;
}
