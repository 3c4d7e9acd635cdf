#pragma once
// What the backend is told about this machine and the installed product, as one JSON object
// ("env_info" of backend requests).
//
//   nlohmann::json body = {{"env_info", QANEnvInfo::getDefaultInfo()}};
//
// Hardware facts and versions are gathered once per process; the device identifier, language,
// region, login and the pre-download setting are read at every call. Texts without a value
// are left out; integers are always written.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"

class QANEnvInfo : public QANBaseModel {
  public:
    std::optional<std::string> aboxVersion;
    std::optional<std::string> pavlowVersion;
    std::optional<std::string> architecture;
    std::optional<std::string> architectureMachine;
    int64_t clientType = 0;
    int64_t cpuCoreNumber = 0;
    std::optional<std::string> cpuModel;
    std::optional<std::string> cpuVendor;
    std::optional<std::string> graphicsModel;
    std::optional<std::string> graphicsVendor;
    std::optional<std::string> guid;
    int64_t hypervState = 0;
    std::optional<std::string> imageVersion;
    int64_t isAutoPreDownload = 0;
    int64_t isOpenMarket = 0;
    int64_t isSupportHyperv = 0;
    std::optional<std::string> locale;
    std::optional<std::string> loginOpenid;
    std::optional<std::string> loginType;
    std::optional<std::string> mainVersion;
    int64_t maxDiskSize = 0;
    std::optional<std::string> mediaChannel;
    int64_t oemType = 0;
    int64_t physicalMemory = 0;
    std::optional<std::string> sentu;
    std::optional<std::string> region;
    std::optional<std::string> systemVersion;
    int64_t vtState = 0;
    int64_t qanInstallTime = 0;
    int64_t qanOpenTime = 0;
    int64_t platform = 3;
    int64_t osType = 1;
    int64_t physicalCpuCoreNumber = 0;
    std::optional<std::string> deviceName;

    static nlohmann::json getDefaultInfo();
    static bool autoPreDownloadEnabled();
    static void initializeStaticInfoIfNeeded();
    static void initializeVersionInfoIfNeeded();

  protected:
    void declareProperties(QANPropertyList& list) override;
};
