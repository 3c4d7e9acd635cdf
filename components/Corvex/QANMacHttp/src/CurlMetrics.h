#pragma once
// The timing metrics of a finished libcurl transfer in the form the statistics read.

#include <cstddef>
#include <optional>
#include <string>

#include "QANMacHttp/QANMacHttpTaskMetrics.h"

namespace qanmac_http {

// Bodies below this size are given to curl as post fields, which it sends in the same write
// as the headers and counts in the request size.
inline constexpr size_t kInlineBodyLimit = 64 * 1024;

// `easy` is the finished CURL handle of the task's last request; `redirectMs` the time the
// requests before it took (0 without redirects); `addedAt` the steady-clock milliseconds when
// the last request was handed to curl, `bodySentAt` when its streamed body was fully handed over
// (none for no body or an inline one).
QANMacHttpTaskMetrics collectMetrics(void* easy, double redirectMs, double addedAt,
                                     std::optional<double> bodySentAt, bool bodyInline);

}  // namespace qanmac_http
