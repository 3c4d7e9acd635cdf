#pragma once
// An error of the toolkit import with the entries some codes attach.
//
//   if (result.error) show(result.error.error.message);   // "GPTK 3.0 已导入"

#include <optional>
#include <string>

#include "qan/error/qan_error.h"

inline constexpr const char* QANGPTKErrorDomain = "QANGPTKErrorDomain";

struct QANGPTKError {
    QANError error;
    std::optional<std::string> version;        // codes 1002 and 1003
    std::optional<std::string> failureReason;  // code 1004
    // Attached by codes that wrap a failing call; a default-made QANError is the null marker
    // for a call that gave no error of its own.
    std::optional<QANError> underlying;

    explicit operator bool() const { return static_cast<bool>(error); }

    static QANGPTKError make(int64_t code, std::string message) {
        return QANGPTKError{QANError{QANGPTKErrorDomain, code, std::move(message)}, {}, {}, {}};
    }
};
