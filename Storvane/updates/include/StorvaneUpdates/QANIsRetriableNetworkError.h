#pragma once
// Whether a failed request is worth trying again: a time-out, a host that cannot be found or
// reached, a lost connection, no network, or a failed secure connection.
//
//   if (QANIsRetriableNetworkError(error)) scheduleRetry();
//
// Errors of the URL-loading domains ("NSURLErrorDomain", "kCFErrorDomainCFNetwork") with the
// codes -1001, -1003, -1004, -1005, -1006, -1009 and -1200 count, and the HTTP client's
// transport errors with the same causes (libcurl codes 6, 7, 28, 35, 52, 55, 56, 60). Our
// errors carry no chain of underlying errors, so the error itself decides.

#include <optional>

#include "qan/error/qan_error.h"

bool QANIsRetriableNetworkError(const std::optional<QANError>& error);
