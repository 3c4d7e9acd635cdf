#include "KestromReport/QANDataReportParamsBuilder.h"

#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"

QANDataReportParamsBuilder& QANDataReportParamsBuilder::builder() {
    static QANDataReportParamsBuilder instance(
        Environment{[] { return QANMacLogin::sharedInstance().getCurLoginInfo(); },
                    [] { return QANMacSentu::sharedInstance().getSentu36(); },
                    [] { return QANMacSentu::sharedInstance().getSentu(); }});
    return instance;
}

QANDataReportParamsBuilder::QANDataReportParamsBuilder(Environment environment)
    : env_(std::move(environment)) {}

void QANDataReportParamsBuilder::setBaseParamsBlock(BaseParamsBlock block) {
    std::lock_guard lock(mutex_);
    block_ = std::move(block);
}

QANDataReportParamsBuilder::BaseParamsBlock QANDataReportParamsBuilder::baseParamsBlock() const {
    std::lock_guard lock(mutex_);
    return block_;
}

nlohmann::json QANDataReportParamsBuilder::baseParams() const {
    BaseParamsBlock block = baseParamsBlock();
    if (!block) {
        return nlohmann::json::object();
    }
    std::optional<QANReportBaseParams> model = block();
    return model ? model->toJSON() : nlohmann::json::object();
}

std::optional<QANLoginInfo> QANDataReportParamsBuilder::getCurLoginInfo() const {
    if (!env_.currentLogin) {
        return std::nullopt;
    }
    QANLoginInfo info = env_.currentLogin();
    if (!info.checkLoginInfo()) {
        return std::nullopt;
    }
    return info;
}

std::optional<std::string> QANDataReportParamsBuilder::getMainLogin() {
    std::optional<QANLoginInfo> login = getCurLoginInfo();
    if (login && !login->loginType.empty()) {
        return login->loginType;
    }
    return std::string("UnLogged");
}

std::optional<std::string> QANDataReportParamsBuilder::getKXOpenID() {
    std::optional<QANLoginInfo> login = getCurLoginInfo();
    return login && login->isKCLogin() ? login->openId : std::string();
}

std::optional<std::string> QANDataReportParamsBuilder::getNvOpenID() {
    std::optional<QANLoginInfo> login = getCurLoginInfo();
    return login && login->isNVLogin() ? login->openId : std::string();
}

std::optional<std::string> QANDataReportParamsBuilder::getGuid() {
    if (std::string q36 = env_.sentu36 ? env_.sentu36() : ""; !q36.empty()) {
        return q36;
    }
    return env_.sentu ? env_.sentu() : std::string();
}
