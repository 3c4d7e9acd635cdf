// The scripting endpoints, for tests and for trying the product against chosen answers. Each
// request carries "Authorization: Bearer <authToken>" (the token of the settings file).
//
//   POST   /__qan-backend/script          a script or a list of scripts (see script_book.h)
//   DELETE /__qan-backend/script          forgets every script and file
//   GET    /__qan-backend/requests        {"requests": [...]}: what the stand-in has seen
//   DELETE /__qan-backend/requests
//   GET    /__qan-backend/longlink        {"connections": [{"id", "guid", "openId"}]}
//   POST   /__qan-backend/longlink/push   {"message": {"Ret": 0, "Items": [...]}, "guid": "..."}
//                                         or {"text": "<frame>"}; answers {"delivered": n}
//   PUT    /__qan-backend/files/<name>    the body, served afterwards at GET /files/<name>

#include <openssl/crypto.h>

#include "backend_service.h"
#include "catalogue_format.h"

namespace qan_backend {

namespace {

using nlohmann::json;

constexpr const char* kFilesEndpoint = "/__qan-backend/files/";

std::optional<json> jsonBody(const HttpRequestRecord& request) {
    json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return std::nullopt;
    return body;
}

}  // namespace

bool BackendService::carriesToken(const HttpRequestRecord& request) const {
    const std::string given = request.header("Authorization").value_or("");
    const std::string wanted = "Bearer " + authToken_;
    return !authToken_.empty() && given.size() == wanted.size() &&
           CRYPTO_memcmp(given.data(), wanted.data(), wanted.size()) == 0;
}

HttpReply BackendService::answerScripting(const HttpRequestRecord& request,
                                          const std::string& path) {
    if (!carriesToken(request)) return errorReply(401, "scripting needs the settings' token");
    const std::string& method = request.method;
    const std::string endpoint = path.substr(std::string(kScriptingPrefix).size());
    if (endpoint == "script" && method == "POST") {
        const auto body = jsonBody(request);
        std::string error = "the body is not JSON";
        const auto scripts = body ? ScriptBook::parse(*body, error) : std::nullopt;
        if (!scripts) return errorReply(400, error);
        const std::size_t count = scripts->size();
        if (!scripts_.add(std::move(*scripts))) return errorReply(507, "too many scripts");
        return jsonReply({{"ret", 0}, {"added", count}});
    }
    if (endpoint == "script" && method == "DELETE") {
        scripts_.clear();
        return jsonReply({{"ret", 0}});
    }
    if (endpoint == "requests" && method == "GET")
        return jsonReply({{"ret", 0}, {"requests", log_.list()}});
    if (endpoint == "requests" && method == "DELETE") {
        log_.clear();
        return jsonReply({{"ret", 0}});
    }
    if (endpoint == "longlink" && method == "GET")
        return jsonReply({{"ret", 0}, {"connections", longLink_.connections()}});
    if (endpoint == "longlink/push" && method == "POST") {
        const auto body = jsonBody(request);
        const json message = body && body->is_object() ? body->value("message", json()) : json();
        const json text = body && body->is_object() ? body->value("text", json()) : json();
        const json guid = body && body->is_object() ? body->value("guid", json("")) : json();
        if ((!message.is_object() && !text.is_string()) || !guid.is_string())
            return errorReply(400, "push {\"message\": {...}} or {\"text\": \"...\"}");
        const std::string frame = message.is_object() ? message.dump() : text.get<std::string>();
        if (frame.size() > LongLink::kMaxFrameBytes) return errorReply(413, "message too large");
        return jsonReply(
            {{"ret", 0}, {"delivered", longLink_.push(frame, guid.get<std::string>())}});
    }
    if (path.starts_with(kFilesEndpoint) && (method == "PUT" || method == "POST")) {
        const std::string name = path.substr(std::string(kFilesEndpoint).size());
        if (!catalogue_format::isPlainFileName(name))
            return errorReply(400, "a file name is letters, digits, '.', '_' and '-'");
        if (!scripts_.putFile(name, request.body)) return errorReply(507, "too many files");
        return jsonReply({{"ret", 0}, {"url", baseUrl_ + "/files/" + name}});
    }
    return errorReply(404, "no such scripting endpoint");
}

}  // namespace qan_backend
