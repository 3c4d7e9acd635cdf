#include "system_error_report.h"

#include <errno.h>

#include "tarn/comm/relogger_assert.h"

namespace tarn::comm {

namespace {

const char* ExpressionFor(int code) {
    switch (code) {
        case EAGAIN:
            return "0 == EAGAIN";
        case ENOMEM:
            return "0 == ENOMEM";
        case EPERM:
            return "0 == EPERM";
        case EBUSY:
            return "0 == EBUSY";
        case EINVAL:
            return "0 == EINVAL";
        case EDEADLK:
            return "0 == EDEADLK";
        default:
            return "0 == ret";
    }
}

}  // namespace

void ReportSystemError(const char* file, int line, const char* operation, int ret,
                       std::initializer_list<int> named, bool with_code) {
    const char* expression = "0 == ret";
    for (int code : named) {
        if (code == ret) expression = ExpressionFor(code);
    }
    if (with_code) {
        __ASSERT2(file, line, operation, expression, "%d", ret);
    } else {
        __ASSERT(file, line, operation, expression);
    }
}

}  // namespace tarn::comm
