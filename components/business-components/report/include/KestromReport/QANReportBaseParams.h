#pragma once
// The block of base parameters every reported event carries: device and system facts,
// versions of the store and both engines, install channel, login and report session.
//
//   QANReportBaseParams params = QANReportBaseParamsBuilder::sharedInstance().build();
//   nlohmann::json body = params.toJSON();     // {"sentu36": ..., "build_type": ..., ...}
//
// Every property but isBackgroundMode is a text; one without a value is absent from the JSON.

#include <optional>
#include <string>

#include "KestromBase/QANBaseModel.h"

class QANReportBaseParams : public QANBaseModel {
  public:
    std::optional<std::string> sentu36;
    std::optional<std::string> oaid;
    std::optional<std::string> buildType;
    std::optional<std::string> buildConfig;
    std::optional<std::string> mainVersion;
    std::optional<std::string> appFullVersion;
    std::optional<std::string> engineVersion;
    std::optional<std::string> appVersionCode;
    std::optional<std::string> engineVersionCode;
    std::optional<std::string> imageVersion;
    std::optional<std::string> appletVersion;
    std::optional<std::string> minAssociatedEngineVersionCode;
    std::optional<std::string> engineEnv;
    std::optional<std::string> pcEngineVersion;
    std::optional<std::string> pcEngineVersionCode;
    std::optional<std::string> pcMinAssociatedEngineVersionCode;
    std::optional<std::string> architecture;
    std::optional<std::string> clientType;
    std::optional<std::string> bizId;
    std::optional<std::string> cpuCoreNumber;
    std::optional<std::string> cpuModel;
    std::optional<std::string> cpuVendor;
    std::optional<std::string> logicCpuCoreNumber;
    std::optional<std::string> dpi;
    std::optional<std::string> locale;
    std::optional<std::string> physicalMemory;
    std::optional<std::string> region;
    std::optional<std::string> resolution;
    std::optional<std::string> systemType;
    std::optional<std::string> systemVersion;
    std::optional<std::string> systemUserName;
    std::optional<std::string> systemFullUserName;
    std::optional<std::string> diskTotalSpace;
    std::optional<std::string> mediaChannel;
    std::optional<std::string> installSource;
    std::optional<std::string> fromSource;
    std::optional<std::string> openglVersion;
    std::optional<std::string> vdiDiscType;
    std::optional<std::string> acStatus;
    std::optional<std::string> laptop;
    std::optional<std::string> powerStrategy;
    std::optional<std::string> openid;
    std::optional<std::string> expId;
    std::optional<std::string> callType;
    std::optional<std::string> callSubtype;
    std::optional<std::string> marketSessionId;
    std::optional<std::string> via;
    std::optional<std::string> taskid;
    std::optional<bool> isBackgroundMode;
    std::optional<std::string> serverCmdEnvType;

  protected:
    void declareProperties(QANPropertyList& list) override;
};
