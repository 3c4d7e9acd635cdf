#include "tarn/comm/boost_error_hook.h"

#include <string>

#include "tarn/comm/relogger.h"
#include "tarn/comm/relogger_record.h"

namespace {

void ReportBoostMessage(const std::string& message) {
    if (!relogger_IsEnabledFor(kLevelFatal)) return;
    ReLogger(kLevelFatal, "tarn::comm", __FILE__, "throw_exception", __LINE__, false)(
        TypeSafeFormat(), "boost exception:%_", message);
}

}  // namespace

void ReportBoostError(const std::exception& error) { ReportBoostMessage(error.what()); }

void ReportBoostError(const boost::system::error_code& error) {
    ReportBoostMessage(error.message());
}
