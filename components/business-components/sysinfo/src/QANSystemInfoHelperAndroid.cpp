// The Android engine's disk space, asked over the IPC.
#include <cctype>
#include <cstdlib>

#include "KestromIpc/SocketDataSender.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "SysInfoLog.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANSystemInfoHelper+Android";
constexpr const char* kAction = "getAndroidDiskInfo";
constexpr const char* kFrom = "QANSystemInfoHelper";

QANError helperError(const std::string& message) {
    return QANError{QANSystemInfoHelper::kErrorDomain, -1, message};
}

// The integer a text starts with, as the engine writes numbers: leading blanks, a sign and
// digits; 0 when there are none.
long long leadingInteger(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

long long integerValue(const nlohmann::json& value) {
    if (value.is_string()) return leadingInteger(value.get<std::string>());
    if (value.is_number_integer()) return value.get<long long>();
    if (value.is_number()) return static_cast<long long>(value.get<double>());
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    return 0;
}

std::optional<uint64_t> unsignedValue(const nlohmann::json& value) {
    if (value.is_number_unsigned()) return value.get<uint64_t>();
    if (value.is_number_integer()) {
        auto number = value.get<long long>();
        return number < 0 ? 0 : static_cast<uint64_t>(number);
    }
    if (value.is_number()) return static_cast<uint64_t>(std::max(0.0, value.get<double>()));
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        size_t at = 0;
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
        if (at < text.size() && text[at] == '-') return 0;
        return std::strtoull(text.c_str() + at, nullptr, 10);
    }
    return std::nullopt;
}

QANSystemInfoHelper::RequestSender socketSender() {
    return
        [](const std::string& action, const std::string& from, const std::string& to, auto reply) {
            SocketDataSender::sendRequest(action, from, nlohmann::json(), to, std::move(reply));
        };
}

}  // namespace

qan::dispatch::Queue& QANSystemInfoHelper::callbackQueue() {
    return env_.callbackQueue ? *env_.callbackQueue : qan::dispatch::mainQueue();
}

void QANSystemInfoHelper::getAndroidDiskInfoFromProcess(const std::string& target,
                                                        DiskInfoSuccess success, Failure failure) {
    if (target.empty()) {
        KESTROM_ERROR(kTag, "getAndroidDiskInfo: 进程名称不能为空");
        callbackQueue().async([failure] {
            if (failure) failure(helperError("进程名称不能为空"));
        });
        return;
    }
    KESTROM_INFO(kTag, "开始获取Android磁盘信息，目标进程: %@", target.c_str());
    auto send = env_.sendRequest ? env_.sendRequest : socketSender();
    send(kAction, kFrom, target,
         [queue = &callbackQueue(), success, failure](const std::optional<nlohmann::json>& info,
                                                      const std::optional<QANError>& error) {
             if (error) {
                 KESTROM_ERROR(kTag, "获取Android磁盘信息失败: errCode:%ld, error:%@",
                               static_cast<long>(error->code), error->message.c_str());
                 queue->async([failure, error] {
                     if (failure) failure(*error);
                 });
                 return;
             }
             if (!info || !info->is_object()) {
                 KESTROM_ERROR(kTag, "获取Android磁盘信息失败: 响应数据为空或错误");
                 queue->async([failure] {
                     if (failure) failure(helperError("响应数据为空"));
                 });
                 return;
             }
             KESTROM_INFO(kTag, "获取Android磁盘信息成功: %@", info->dump().c_str());
             nlohmann::json result = nlohmann::json::object();
             for (const char* key : {"totalSize", "availableSize"}) {
                 auto found = info->find(key);
                 if (found == info->end()) continue;
                 if (integerValue(*found) != 0) {
                     result[key] = *found;
                 } else {
                     // The callers divide by these sizes.
                     result[key] = 1;
                     KESTROM_INFO(kTag, "%@为0，已修正为1", key);
                 }
             }
             queue->async([success, result] {
                 if (success) success(result);
             });
         });
}

void QANSystemInfoHelper::getAndroidFreeSizeFromProcess(const std::string& target,
                                                        FreeSizeSuccess success, Failure failure) {
    getAndroidDiskInfoFromProcess(
        target,
        [success, failure](const nlohmann::json& info) {
            auto found = info.find("availableSize");
            auto bytes = found == info.end() ? std::nullopt : unsignedValue(*found);
            if (!bytes) {
                KESTROM_ERROR(kTag, "获取Android可用空间失败: availableSize字段不存在");
                if (failure) failure(helperError("availableSize字段不存在"));
                return;
            }
            KESTROM_INFO(kTag, "获取Android可用空间成功: %llu 字节",
                         static_cast<unsigned long long>(*bytes));
            if (success) success(*bytes);
        },
        [failure](const QANError& error) {
            KESTROM_ERROR(kTag, "获取Android可用空间失败: %@", error.message.c_str());
            if (failure) failure(error);
        });
}
