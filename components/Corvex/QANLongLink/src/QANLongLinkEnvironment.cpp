#include "QANLongLink/QANLongLinkEnvironment.h"

#include "QANMacHttp/QANMacHttp.h"
#include "QANMacHttp/QANMacJsonCmdRequest.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"

QANLongLinkEnvironment QANLongLinkEnvironment::system() {
    QANLongLinkEnvironment env;
    env.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    env.openId = [] { return QANMacLogin::sharedInstance().getCurLoginInfo().openId; };
    env.jsonCmdEnvType = [] { return QANMacHttp::sharedInstance().getCurJsonCmdEnvType(); };
    env.jsonCmdHeaders = [](const nlohmann::json& body) {
        auto signing = QANMacJsonCmdRequest::initV3WithApi(
            std::string(), body.is_null() ? std::nullopt : std::optional<nlohmann::json>(body));
        return signing->toHeaders(QANMacHttp::sharedInstance());
    };
    return env;
}
