#pragma once

#include <string>

namespace qanmac_http {

// Whether libcurl will route a request for this URL through a proxy taken from the
// environment ("<scheme>_proxy", "HTTPS_PROXY", "all_proxy"/"ALL_PROXY", less the hosts of
// "no_proxy"/"NO_PROXY"), the only proxy source this client leaves on.
bool usesEnvironmentProxy(const std::string& url);

}  // namespace qanmac_http
