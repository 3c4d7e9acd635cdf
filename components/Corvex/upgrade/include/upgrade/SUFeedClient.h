#pragma once
// HTTP(S) transfers of the software-update framework (libcurl): the feed into memory, an
// update archive into a file. Other URL schemes are refused. A transport failure (no
// connection, time-out, a broken answer) is an error of the domain "QANMacHttp_transport" with
// the libcurl code, as the product's HTTP client reports it; other failures are of
// LoderoUpgrader::kErrorDomain.

#include <cstddef>
#include <optional>
#include <string>

#include "qan/error/qan_error.h"
#include "upgrade/SUAppcastItem.h"

class SUFeedClient {
  public:
    static constexpr std::size_t kMaxFeedBytes = 1 << 20;

    static std::optional<std::string> fetch(const std::string& url, QANError* error);
    // The file appears only when the transfer completed with a 2xx status.
    static bool download(const SUDownloadRequest& request, const std::string& path,
                         QANError* error);
};
