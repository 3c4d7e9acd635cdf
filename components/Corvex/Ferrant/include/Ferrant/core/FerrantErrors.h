#pragma once
// The SDK's error domains, its one way to make errors, and the client error codes its parts
// report to completion handlers.

#include <cstdint>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"

namespace ferrant {

inline constexpr const char* kFerrantClientErrorDomain = "FerrantClientErrorDomain";
inline constexpr const char* kFerrantServerErrorDomain = "FerrantServerErrorDomain";

enum FRClientErrorCode : int64_t {
    FRErrorHttpStatus = 2,
    FRErrorServerCode = 10,
    FRErrorBuildBody = 20,
    FRErrorResponseData = 21,
    FRErrorDecrypt = 22,
    FRErrorEnvelope = 23,
    FRErrorDecompress = 24,
    FRErrorRSA = 25,
    FRErrorEnvChanged = 30,
    FRErrorGuidChanged = 31,
    FRErrorFrequencyLimit = 32,
    FRErrorBatchPull = 40,
    FRErrorGetByTaskIds = 60,
    FRErrorTaskIdsDecrypt = 70,
    FRErrorTaskIdsJson = 80,
    FRErrorArgument = 90,
    FRErrorQRCodeEmpty = 100,
    FRErrorServerCode4 = 110,
    FRErrorServerCode5 = 111,
};

// An error without a description has an empty message.
inline QANError fr_clientError(int64_t code, const std::optional<std::string>& description = {}) {
    return QANError{kFerrantClientErrorDomain, code, description.value_or("")};
}
inline QANError fr_serverError(int64_t code, const std::optional<std::string>& description = {}) {
    return QANError{kFerrantServerErrorDomain, code, description.value_or("")};
}

}  // namespace ferrant
