#include "http_reply.h"

namespace qan_backend {

HttpReply jsonReply(const nlohmann::json& body, int status) {
    HttpReply reply;
    reply.status = status;
    reply.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return reply;
}

HttpReply errorReply(int status, const std::string& message) {
    return jsonReply({{"ret", status}, {"msg", message}}, status);
}

std::string headerSafe(const std::string& text) {
    std::string safe = text.substr(0, 256);
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7f) c = '?';
    }
    return safe;
}

}  // namespace qan_backend
