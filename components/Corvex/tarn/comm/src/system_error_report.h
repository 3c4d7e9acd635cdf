#pragma once

#include <initializer_list>

namespace tarn::comm {

// Reports a failed system call under the caller's operation name: "0 == <NAME>" when ret is
// one of the named error codes, else "0 == ret". With with_code the code follows as "%d".
void ReportSystemError(const char* file, int line, const char* operation, int ret,
                       std::initializer_list<int> named, bool with_code = false);

}  // namespace tarn::comm

#define TARN_REPORT_ERRNO(ret, ...) \
    ::tarn::comm::ReportSystemError(__FILE__, __LINE__, __func__, ret, {__VA_ARGS__})
#define TARN_REPORT_ERRNO_CODE(ret, ...) \
    ::tarn::comm::ReportSystemError(__FILE__, __LINE__, __func__, ret, {__VA_ARGS__}, true)
