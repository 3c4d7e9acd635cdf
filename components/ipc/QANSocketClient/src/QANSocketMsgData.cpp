#include "QANSocketClient/QANSocketMsgData.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "ipc_log.h"
#include "log_redaction.h"
#include "record_codec.h"

namespace {

constexpr const char* kTag = "SocketMsg";

using piplet::kLogError;
using piplet::kLogInfo;

// A member that is present but cannot be an integer has already been logged.
enum class IntRead { Missing, Ok, Fault };

IntRead readInteger(const nlohmann::json& value, const std::string& key, int64_t& out) {
    if (!value.is_object()) return IntRead::Missing;
    auto it = value.find(key);
    if (it == value.end()) return IntRead::Missing;
    const nlohmann::json& member = *it;
    if (member.is_number_unsigned()) {
        uint64_t u = member.get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            PIPLET_LOG(kLogError, kTag, "JSON解析异常 SafeGetInt %s: %s", key.c_str(),
                       "out of range");
            return IntRead::Fault;
        }
        out = static_cast<int64_t>(u);
        return IntRead::Ok;
    }
    if (member.is_number_integer()) {
        out = member.get<int64_t>();
        return IntRead::Ok;
    }
    if (member.is_string()) {
        const std::string& text = member.get_ref<const std::string&>();
        if (text.empty()) return IntRead::Missing;
        std::size_t i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && text[i] == '+') ++i;
        auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), out);
        if (ec == std::errc()) return IntRead::Ok;
        PIPLET_LOG(kLogError, kTag, "JSON解析异常 SafeGetInt %s: %s", key.c_str(),
                   ec == std::errc::result_out_of_range ? "out of range" : "no digits");
        return IntRead::Fault;
    }
    PIPLET_LOG(kLogError, kTag, "JSON解析异常,key:%s", key.c_str());
    return IntRead::Fault;
}

int64_t readTimeout(const nlohmann::json& member) {
    if (member.is_number_float()) {
        double d = std::trunc(member.get<double>());
        // Beyond this the conversion to 64 bits is undefined.
        if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18)) {
            throw std::out_of_range("timeout_ms out of range");
        }
        return static_cast<int64_t>(d);
    }
    if (member.is_number_unsigned() &&
        member.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        throw std::out_of_range("timeout_ms out of range");
    }
    return member.get<int64_t>();  // a non-number raises the library's type error
}

void logTypeAndAction(const QANSocketMsgData& msg) {
    PIPLET_LOG(kLogInfo, kTag, "解析消息 - 类型: %s, 动作: %s", msg.type.c_str(),
               msg.action.c_str());
}

void logTo(const QANSocketMsgData& msg) {
    PIPLET_LOG(kLogInfo, kTag, "消息目标: %s", msg.to.c_str());
}

void logFrom(const QANSocketMsgData& msg) {
    PIPLET_LOG(kLogInfo, kTag, "消息来源: %s", msg.from.c_str());
}

QANSocketMsgData parseObject(const nlohmann::json& j) {
    QANSocketMsgData msg;
    msg.type = j.at("type").get<std::string>();
    msg.action = j.at("action").get<std::string>();
    logTypeAndAction(msg);
    if (j.contains("to")) {
        msg.to = j["to"].get<std::string>();
        logTo(msg);
    }
    if (j.contains("from")) {
        msg.from = j["from"].get<std::string>();
        logFrom(msg);
    }
    if (j.contains("info") && j["info"].is_object()) {
        std::map<std::string, std::string> info;
        for (const auto& [key, value] : j["info"].items()) info[key] = value.get<std::string>();
        msg.info = std::move(info);
    }
    if (j.contains("request_id")) msg.request_id = j["request_id"].get<std::string>();
    if (j.contains("error_code")) msg.error_code = SafeGetInt64(j, "error_code", 0);
    if (j.contains("timeout_ms")) msg.timeout_ms = readTimeout(j["timeout_ms"]);
    return msg;
}

}  // namespace

int64_t SafeGetInt64(const nlohmann::json& value, const std::string& key, int64_t defaultValue) {
    int64_t out = 0;
    return readInteger(value, key, out) == IntRead::Ok ? out : defaultValue;
}

int32_t SafeGetInt(const nlohmann::json& value, const std::string& key, int32_t defaultValue) {
    int64_t out = 0;
    if (readInteger(value, key, out) != IntRead::Ok) return defaultValue;
    if (out < std::numeric_limits<int32_t>::min() || out > std::numeric_limits<int32_t>::max()) {
        PIPLET_LOG(kLogError, kTag, "JSON解析异常 SafeGetInt %s: %s", key.c_str(), "out of range");
        return defaultValue;
    }
    return static_cast<int32_t>(out);
}

namespace piplet::record {

std::optional<std::string> writeWithJsonLibrary(const QANSocketMsgData& msg) {
    nlohmann::json j = nlohmann::json::object();
    j["type"] = msg.type;
    j["to"] = msg.to;
    j["from"] = msg.from;
    j["action"] = msg.action;
    j["pid"] = msg.pid;
    if (msg.info) j["info"] = *msg.info;
    if (!msg.request_id.empty()) j["request_id"] = msg.request_id;
    if (msg.error_code != 0) j["error_code"] = msg.error_code;
    if (msg.timeout_ms >= 1) j["timeout_ms"] = msg.timeout_ms;
    try {
        return j.dump();
    } catch (const nlohmann::json::exception& e) {
        PIPLET_LOG(kLogError, kTag, "JSON转换失败: %s", e.what());
        return std::nullopt;
    }
}

std::optional<Read> readWithJsonLibrary(std::string_view text) {
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) {
        PIPLET_LOG(kLogError, kTag, "JSON解析失败，格式不正确");
        return std::nullopt;
    }
    if (!j.is_object() || !j.contains("type") || !j.contains("action")) {
        PIPLET_LOG(kLogError, kTag, "JSON缺少必要字段type或action");
        return std::nullopt;
    }
    try {
        return Read{parseObject(j), j.contains("to"), j.contains("from")};
    } catch (const nlohmann::json::exception& e) {
        PIPLET_LOG(kLogError, kTag, "JSON解析异常: %s", e.what());
    } catch (const std::exception& e) {
        PIPLET_LOG(kLogError, kTag, "解析过程发生未知异常: %s", e.what());
    }
    return std::nullopt;
}

}  // namespace piplet::record

std::optional<std::string> QANSocketMsgData::to_json() const {
    PIPLET_LOG(kLogInfo, kTag, "开始将Socket消息转换为JSON");
    PIPLET_LOG(kLogInfo, kTag, "构建JSON - 类型: %s, 动作: %s", type.c_str(), action.c_str());
    std::optional<std::string> text = piplet::record::writePlain(*this);
    // Only text that is not UTF-8 has no plain form; the library then names the fault.
    if (!text) text = piplet::record::writeWithJsonLibrary(*this);
    if (text) {
        PIPLET_LOG(kLogInfo, kTag, "Socket消息JSON转换完成: %s",
                   piplet::redactForLog(*text).c_str());
    }
    return text;
}

std::optional<QANSocketMsgData> QANSocketMsgData::from_json(std::string_view text) {
    PIPLET_LOG(kLogInfo, kTag, "开始解析Socket消息JSON: %s", piplet::redactForLog(text).c_str());
    std::optional<piplet::record::Read> read = piplet::record::readPlain(text);
    if (read) {
        // The library path logs these as it reads the members.
        logTypeAndAction(read->msg);
        if (read->hasTo) logTo(read->msg);
        if (read->hasFrom) logFrom(read->msg);
    } else {
        read = piplet::record::readWithJsonLibrary(text);
        if (!read) return std::nullopt;
    }
    PIPLET_LOG(kLogInfo, kTag, "Socket消息解析成功");
    return std::move(read->msg);
}
