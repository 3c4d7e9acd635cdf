#pragma once
// Which redirects a request follows. None leaves https for http. A request that carries
// credentials (the backend's Ual-Access-* fields, which hold the signature, the device and the
// login's access token, or Authorization, Proxy-Authorization or Cookie) stays on its origin:
// scheme, host and port. A redirect that is not followed is the answer itself, so the request
// fails with its 3xx status.
//
//   if (isRedirectStatus(status) && mayFollowRedirect(url, location, carriesCredentials(h)))
//       requestAgain(location);

#include <string>

#include "QANMacHttp/QANMacHttpHeaders.h"

namespace qanmac_http {

bool carriesCredentials(const QANMacHttpHeaders& headers);

// 301, 302, 303, 307 and 308.
bool isRedirectStatus(long status);

// `to` is an absolute URL; only http and https are followed.
bool mayFollowRedirect(const std::string& from, const std::string& to, bool credentialed);

}  // namespace qanmac_http
