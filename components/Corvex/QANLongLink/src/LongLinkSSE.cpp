// The one-shot server-sent-events request of the link.

#include <cctype>
#include <cstring>
#include <map>

#include "LongLinkCore.h"
#include "LongLinkLog.h"
#include "QANLongLink/SseLineSplitter.h"

namespace {

constexpr const char* kAccessTokenHeader = "Ual-Access-Access-Token";

std::string percentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0x0F]);
        }
    }
    return out;
}

std::string textOf(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return {};
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// "key=value" pairs sorted by key; arrays as "key[]=v", dictionaries as "key[sub]=v".
void addQueryPairs(const std::string& key, const nlohmann::json& value,
                   std::vector<std::string>& pairs) {
    if (value.is_object()) {
        std::map<std::string, const nlohmann::json*> sorted;
        for (const auto& entry : value.items()) sorted[entry.key()] = &entry.value();
        for (const auto& [sub, nested] : sorted)
            addQueryPairs(key.empty() ? sub : key + "[" + sub + "]", *nested, pairs);
    } else if (value.is_array()) {
        for (const auto& nested : value) addQueryPairs(key + "[]", nested, pairs);
    } else {
        pairs.push_back(percentEncode(key) + "=" + percentEncode(textOf(value)));
    }
}

std::string queryString(const nlohmann::json& query) {
    std::vector<std::string> pairs;
    if (query.is_object()) addQueryPairs("", query, pairs);
    std::string joined;
    for (const auto& pair : pairs) joined += (joined.empty() ? "" : "&") + pair;
    return joined;
}

// A path on the link's host; std::nullopt for anything that would name another host.
std::optional<std::string> pathOnHost(const std::string& path) {
    if (path.rfind("//", 0) == 0 || path.find("://") != std::string::npos) return std::nullopt;
    for (unsigned char c : path)
        if (c <= 0x20 || c == 0x7F || c == '\\') return std::nullopt;
    return path.front() == '/' ? path : "/" + path;
}

// Whether a header can go on the wire as it is: a token name and a value without line breaks,
// so that no caller's text can add headers or requests of its own.
bool isSendable(const std::pair<std::string, std::string>& field) {
    const auto& [name, value] = field;
    if (name.empty()) return false;
    for (unsigned char c : name)
        if (c <= 0x20 || c >= 0x7F || std::strchr("()<>@,;:\\\"/[]?={}", c)) return false;
    for (unsigned char c : value)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// Receivers are the caller's code; what they throw stays here.
template <class Call>
void guarded(const char* what, Call call) {
    try {
        call();
    } catch (const std::exception& e) {
        LONGLINK_ERROR("%s failed: %@", what, e.what());
    } catch (...) {
        LONGLINK_ERROR("%s failed", what);
    }
}

}  // namespace

void QANLongLink::Core::startSSE(const std::string& path,
                                 const std::optional<nlohmann::json>& queryDic,
                                 const std::optional<nlohmann::json>& headers,
                                 const std::optional<nlohmann::json>& postBody,
                                 SSEDataReceiver dataReceiver, SSEEndReceiver endReceiver) {
    auto end = [endReceiver](bool success, const QANError& error) {
        if (endReceiver) guarded("SSE endReceiver", [&] { endReceiver(success, error); });
    };
    if (path.empty()) {
        end(false, {kErrorDomain, kErrorBadPath, "路径不能为空"});
        return;
    }
    const auto relative = pathOnHost(path);
    if (!relative) {
        LONGLINK_ERROR("SSE 路径不是本后端的路径: %@", path.c_str());
        end(false, {kErrorDomain, kErrorBadPath, "路径必须是后端主机上的路径"});
        return;
    }
    const auto current = currentSettings();
    const bool release = (env.jsonCmdEnvType ? env.jsonCmdEnvType() : 0) == 0;
    const std::string& linkHost = release ? current.releaseHost : current.testHost;
    if (linkHost.empty()) {
        LONGLINK_ERROR("SSE 请求失败: %@", "长链接未设置 host");
        end(false, {kErrorDomain, kErrorRequestFailed, "no long-link host is set"});
        return;
    }
    SseSession::Request request;
    request.url = std::string(current.secure ? "https://" : "http://") + linkHost + *relative;

    QANMacHttpHeaders fields;
    fields.set("Accept", "text/event-stream");
    fields.set("Connection", "keep-alive");
    if (headers) fields.addAll(*headers);
    const nlohmann::json body = postBody ? *postBody : nlohmann::json();
    if (env.jsonCmdHeaders) {
        const QANMacHttpHeaders signing = env.jsonCmdHeaders(body);
        for (const auto& [name, value] : signing.fields()) fields.set(name, value);
    }
    fields.set("Origin", release ? current.releaseOrigin : current.devOrigin);

    const bool post = postBody && !postBody->empty() && !postBody->is_null();
    if (post) {
        try {
            request.body = postBody->dump();
        } catch (const nlohmann::json::exception& e) {
            LONGLINK_ERROR("POST 数据 JSON 序列化失败: %@", e.what());
            end(false, {kErrorDomain, e.id, e.what()});
            return;
        }
        request.post = true;
        fields.set("Content-Type", "application/json");
        LONGLINK_INFO("启动 SSE POST 连接: %@, headers:%@, body: %@", request.url.c_str(),
                      fields.describe({kAccessTokenHeader}).c_str(), request.body.c_str());
    } else {
        if (queryDic) {
            const std::string query = queryString(*queryDic);
            if (!query.empty())
                request.url += (request.url.find('?') == std::string::npos ? "?" : "&") + query;
        }
        LONGLINK_INFO("启动 SSE GET 连接: %@", request.url.c_str());
    }
    for (const auto& field : fields.fields()) {
        if (isSendable(field)) continue;
        LONGLINK_ERROR("SSE 请求头无效: %@", field.first.c_str());
        end(false, {kErrorDomain, kErrorBadHeader, "invalid header: " + field.first});
        return;
    }
    request.headers = fields.fields();

    auto onLines = [dataReceiver](const std::vector<std::string>& lines) {
        nlohmann::json list = lines;
        LONGLINK_INFO("SSE 接收lines: %@", list.dump().c_str());
        for (const auto& line : lines) {
            auto data = SseLineSplitter::dataOf(line);
            if (!data) continue;
            LONGLINK_INFO("SSE dataReceive jsonString: %@", data->c_str());
            if (dataReceiver) guarded("SSE dataReceiver", [&] { dataReceiver(*data); });
        }
    };
    // Heard once, whichever way the request ends.
    auto onEnd = [end](const QANError& error) {
        if (error) {
            LONGLINK_ERROR("SSE 请求失败: %@", describe(error).c_str());
            end(false, error);
        } else {
            LONGLINK_INFO("SSE 请求完成");
            LONGLINK_INFO("SSE 连接正常结束");
            end(true, {});
        }
    };
    sse->start(std::move(request), std::move(onLines), std::move(onEnd));
}
