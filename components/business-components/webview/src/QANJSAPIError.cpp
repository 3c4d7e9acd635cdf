#include "KestromWebView/QANJSAPIError.h"

namespace QANJSAPIError {

std::string messageOf(const QANError& error) {
    if (!error.message.empty()) return error.message;
    return "The operation couldn't be completed. (" + error.domain + " error " +
           std::to_string(error.code) + ".)";
}

}  // namespace QANJSAPIError
