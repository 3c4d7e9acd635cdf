#pragma once
// A JSON-command client of a test's own: no remote configuration, no device identifier, no
// login, statistics dropped. Its listeners run on the main queue.

#include <memory>

#include "QANMacHttp/QANMacHttp.h"

namespace corvex::backend::testing {

std::unique_ptr<QANMacHttp> makeQuietHttpClient();

}  // namespace corvex::backend::testing
