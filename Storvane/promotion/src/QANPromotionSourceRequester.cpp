#include "StorvanePromotion/QANPromotionSourceRequester.h"

#include <cmath>

#include "QANMacHttp/QANMacHttp.h"
#include "StoreLog.h"
#include "qan/dispatch/main_loop.h"

namespace {

constexpr const char* kTag = "QANPromotionSourceRequester";

void callOnMain(const QANPromotionSourceRequester::Completion& completion, bool success,
                std::optional<QANPromotionSourceRemoteResult> result,
                std::optional<QANError> error) {
    if (!completion) return;
    qan::dispatch::mainQueue().async(
        [completion, success, result = std::move(result), error = std::move(error)] {
            completion(success, result, error);
        });
}

std::optional<std::string> textOf(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// A channel given as a number counts as its decimal text.
std::optional<std::string> channelOf(const nlohmann::json& object) {
    auto found = object.find("channel_id");
    if (found == object.end()) return std::nullopt;
    if (found->is_string()) return found->get<std::string>();
    if (found->is_number_integer()) return found->dump();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18) {
            return std::to_string(static_cast<int64_t>(value));
        }
        return found->dump();
    }
    return std::nullopt;
}

}  // namespace

QANPromotionSourceRemoteResult QANPromotionSourceRequester::resultOfResponse(
    const nlohmann::json& response) {
    QANPromotionSourceRemoteResult result;
    result.rawResponse = response;
    const std::optional<std::string> source = textOf(response, "source");
    if (!source || source->empty()) {
        STORE_LOG_WARN(kTag, "[Requester] source 字段为空或类型错误，按业务无归因(场景3)处理: %@",
                       response.dump().c_str());
        return result;
    }
    result.rawSourceStr = source;
    const nlohmann::json parsed = nlohmann::json::parse(*source, nullptr, false);
    if (!parsed.is_object()) {
        STORE_LOG_WARN(kTag,
                       "[Requester] source JSON 解析失败，按业务无归因(场景3)处理: %@, error=%@",
                       source->c_str(), "not a JSON object");
        return result;
    }
    STORE_LOG_INFO(kTag, "[Requester] source 解析成功: %@", source->c_str());
    result.channel = channelOf(parsed);
    result.pkgName = textOf(parsed, "pkg_name");
    result.clientPseudoProtocol = textOf(parsed, "client_pseudo_protocol");
    STORE_LOG_INFO(kTag, "[Requester] 响应解析完成: channel=%@, pkg=%@, protocol=%@",
                   result.channel.value_or("(null)").c_str(),
                   result.pkgName.value_or("(null)").c_str(),
                   result.clientPseudoProtocol.value_or("(null)").c_str());
    return result;
}

void QANPromotionSourceRequester::fetchInstallSourceWithHash(
    const std::string& hashId, const std::optional<std::string>& channelHint,
    const std::optional<std::string>& pkgNameHint, Completion completion, QANMacHttp* client) {
    if (hashId.empty()) {
        STORE_LOG_WARN(kTag, "[Requester] empty hashId, skip request");
        callOnMain(completion, false, std::nullopt, QANError{kErrorDomain, -1, "empty hashId"});
        return;
    }
    nlohmann::json body = {{"source_id", hashId}};
    if (channelHint && !channelHint->empty()) body["channel_hint"] = *channelHint;
    if (pkgNameHint && !pkgNameHint->empty()) body["pkg_name_hint"] = *pkgNameHint;
    STORE_LOG_INFO(kTag, "[Requester] 发起请求: body : %@", body.dump().c_str());
    auto request = QANMacJsonCmdRequest::initV3WithApi(kApi, body);
    request->timeout = kTimeoutSeconds;
    QANMacHttp& http = client ? *client : QANMacHttp::sharedInstance();
    http.sendQANJsonCmd(
        request,
        [completion](const std::shared_ptr<QANMacJsonCmdResponse>& response) {
            const nlohmann::json object = response ? response->responseObject : nlohmann::json();
            if (!object.is_object()) {
                STORE_LOG_WARN(kTag, "[Requester] 响应数据不是字典类型: %@", object.dump().c_str());
                callOnMain(completion, false, std::nullopt,
                           QANError{kErrorDomain, -2, "response not a dict"});
                return;
            }
            callOnMain(completion, true, resultOfResponse(object), std::nullopt);
        },
        [completion](const QANError& error) {
            STORE_LOG_ERROR(kTag, "[Requester] 请求失败: %@", describe(error).c_str());
            callOnMain(completion, false, std::nullopt, error);
        });
}
