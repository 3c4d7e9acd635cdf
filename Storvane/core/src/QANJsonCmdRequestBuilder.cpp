#include "StorvaneCore/QANJsonCmdRequestBuilder.h"

#include "Parcelon/QANSteamGameRiskAlertManager.h"
#include "StorvaneCore/QANCommonParamsManager.h"
#include "qan/uuid/uuid.h"

std::string QANJsonCmdRequestBuilder::generateRequestId() { return qan::uuid::randomUpperCase(); }

QANJsonCmdRequestBuilder::QANJsonCmdRequestBuilder()
    : body_(
          {{"bid", "qanmac"}, {"preview", false}, {"size", 10}, {"offset", 0}, {"trace", false}}) {}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setPreview(bool preview) {
    body_["preview"] = preview;
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setSize(int64_t size) {
    body_["size"] = size;
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setOffset(int64_t offset) {
    body_["offset"] = offset;
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setTrace(bool trace) {
    body_["trace"] = trace;
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setLayout(
    const std::optional<std::string>& layout) {
    if (layout) body_["layout"] = *layout;
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::putListS(
    const std::string& name, const std::optional<std::vector<std::string>>& values) {
    if (name.empty()) return *this;
    nlohmann::json strings = nlohmann::json::array();
    for (const std::string& value : values.value_or(std::vector<std::string>{})) {
        if (name != "pkgname") {
            strings.push_back(value);
            continue;
        }
        std::string online = QANSteamGameRiskAlertManager::onlinePkgNameFromLocalPkgName(value);
        if (!online.empty()) strings.push_back(std::move(online));
    }
    listS_[name] = {{"repStr", std::move(strings)}};
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::putListS(
    const std::string& name, const std::optional<std::string>& value) {
    return putListS(name, value ? std::vector<std::string>{*value} : std::vector<std::string>{});
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::putListI(
    const std::string& name, const std::optional<std::vector<int64_t>>& values) {
    if (name.empty()) return *this;
    listI_[name] = {{"repInt", values.value_or(std::vector<int64_t>{})}};
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::putListI(const std::string& name,
                                                             int64_t value) {
    return putListI(name, std::vector<int64_t>{value});
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setBodyValue(const nlohmann::json& value,
                                                                 const std::string& key) {
    if (!key.empty() && !value.is_null()) body_[key] = value;
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::injectCommonListSParams() {
    const nlohmann::json common = QANCommonParamsManager::getCommonListSParams();
    for (const auto& [name, value] : common.items()) {
        putListS(name, value.get<std::string>());
    }
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::injectCommonListIParams() {
    const nlohmann::json common = QANCommonParamsManager::getCommonListIParams();
    for (const auto& [name, value] : common.items()) {
        putListI(name, value.get<int64_t>());
    }
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::withStandardParamsWithoutInstalled() {
    return injectCommonListSParams().injectCommonListIParams();
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::withStandardParams() {
    withStandardParamsWithoutInstalled();
    putListS("installed_list", QANCommonParamsManager::installedPkgNames());
    return putListI("installed_appid_list", QANCommonParamsManager::installedAppIds());
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::withStandardParamsForAppInfo() {
    withStandardParamsWithoutInstalled();
    putListS("channel_id", QANCommonParamsManager::channelId());
    return putListS("media_type", QANCommonParamsManager::mediaType());
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setPkgName(
    const std::optional<std::string>& pkgName) {
    if (pkgName && !pkgName->empty()) putListS("pkgname", pkgName);
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setPkgNames(
    const std::vector<std::string>& pkgNames) {
    if (!pkgNames.empty()) putListS("pkgname", pkgNames);
    return *this;
}

QANJsonCmdRequestBuilder& QANJsonCmdRequestBuilder::setKeyword(
    const std::optional<std::string>& keyword) {
    if (keyword && !keyword->empty()) putListS("keyword", keyword);
    return *this;
}

nlohmann::json QANJsonCmdRequestBuilder::buildBody() const {
    nlohmann::json body = body_;
    if (!listS_.empty()) body["listS"] = listS_;
    if (!listI_.empty()) body["listI"] = listI_;
    return body;
}
