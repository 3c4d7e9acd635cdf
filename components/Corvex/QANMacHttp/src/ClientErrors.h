#pragma once
// The errors the client makes itself.

#include <cstdint>
#include <string>

#include "QANMacHttp/QANMacHttpErrors.h"
#include "qan/error/qan_error.h"

namespace qanmac_http {

inline QANError clientError(int64_t code, const char* message) {
    return QANError{QANMacHttpErrorDomainClient, code, message};
}

inline QANError serializationError(const std::string& message) {
    return QANError{QANMacHttpErrorDomainSerialization, QANMacHttpErrorCannotEncode, message};
}

}  // namespace qanmac_http
