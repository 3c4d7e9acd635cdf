#pragma once
// Turns the report base parameters into the dictionary the analytics facade adds to every
// event, and answers the exposure SDK's questions for public values (login, device id).
//
//   auto& builder = QANDataReportParamsBuilder::builder();
//   builder.setBaseParamsBlock([] { return QANReportBaseParamsBuilder::sharedInstance().build();
//   }); nlohmann::json common = builder.baseParams();       // {} without a block
//
// Login and device id are read at each call, never cached. Any thread may call any member.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromReport/QANReportBaseParams.h"
#include "QANMacLogin/QANLoginInfo.h"
#include "Trackwell/TRWJXPublicParamsProvider.h"

class QANDataReportParamsBuilder : public TRWJXPublicParamsProvider {
  public:
    using BaseParamsBlock = std::function<std::optional<QANReportBaseParams>()>;

    struct Environment {
        std::function<QANLoginInfo()> currentLogin;  // QANMacLogin's current record
        std::function<std::string()> sentu36;
        std::function<std::string()> sentu;
    };

    static QANDataReportParamsBuilder& builder();

    explicit QANDataReportParamsBuilder(Environment environment);

    void setBaseParamsBlock(BaseParamsBlock block);
    BaseParamsBlock baseParamsBlock() const;
    // The block's model as JSON; an empty object without a block or a model.
    nlohmann::json baseParams() const;

    // The current login when it passes its check.
    std::optional<QANLoginInfo> getCurLoginInfo() const;

    std::optional<std::string> getMainLogin() override;
    std::optional<std::string> getKXOpenID() override;
    std::optional<std::string> getNvOpenID() override;
    std::optional<std::string> getGuid() override;
    std::optional<std::string> getAccountID() override { return std::string(); }
    std::optional<std::string> getKX() override { return std::string(); }
    std::optional<std::string> getCallFrom() override { return std::string(); }
    std::optional<std::string> getCallScheme() override { return std::string(); }
    std::optional<int64_t> getStartType() override { return 0; }
    std::optional<bool> getAppInIsCold() override { return false; }

  private:
    Environment env_;
    mutable std::mutex mutex_;
    BaseParamsBlock block_;
};
