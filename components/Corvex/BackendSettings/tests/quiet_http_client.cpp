#include "quiet_http_client.h"

namespace corvex::backend::testing {

std::unique_ptr<QANMacHttp> makeQuietHttpClient() {
    return std::make_unique<QANMacHttp>(QANMacHttpEnvironment::standalone());
}

}  // namespace corvex::backend::testing
