#include "Utf8.h"

#include "qan/text/utf8.h"

namespace qanmac_http {

bool isValidUtf8(std::string_view text) { return qan::text::isValidUtf8(text); }

}  // namespace qanmac_http
