#include "StorvaneCore/QANStoreReportSink.h"

#include "KestromReport/QANJXDataReport.h"

QANStoreReportSink QANFacadeReportSink() {
    return [](const std::string& code, const nlohmann::json& params, bool immediately) {
        QANJXDataReporter().reportEventCode(code, params, immediately, nullptr);
    };
}
