#pragma once
// Errors that the page API answers in the domain "QANJSAPIErrorDomain".
//
//   module.sendCallback(callbackId, nullptr, QANJSAPIError::plainFailure());  // code -1
//
// Dispatch failures are answered by the manager (-10001 ... -10006); -10024 is the parameter
// rule of every module method (QANJSAPIModule::param); -1 is a module's plain failure.

#include <cstdint>
#include <string>

#include "qan/error/qan_error.h"

namespace QANJSAPIError {

inline constexpr const char* kDomain = "QANJSAPIErrorDomain";

inline constexpr int64_t kModuleNotFound = -10001;
inline constexpr int64_t kNoMethods = -10002;
inline constexpr int64_t kMethodNotFound = -10003;
inline constexpr int64_t kMethodThrew = -10004;
// The method table names a method of another module class than the instance bound under
// that module name (two classes registered the same name).
inline constexpr int64_t kModuleLacksMethod = -10005;
// Kept for pages that know the code; typed method tables cannot produce it.
inline constexpr int64_t kInvalidSignature = -10006;
inline constexpr int64_t kParamError = -10024;
inline constexpr int64_t kPlainFailure = -1;

inline QANError make(int64_t code, std::string message) {
    return {kDomain, code, std::move(message)};
}
// -10024 "param name error".
inline QANError paramError() { return make(kParamError, "param name error"); }
// -1 without a description of its own; the answer then carries the generic text.
inline QANError plainFailure() { return make(kPlainFailure, {}); }

// The message an answer carries for `error`: its own, or the generic text naming the domain
// and the code when it has none.
std::string messageOf(const QANError& error);

}  // namespace QANJSAPIError
