#pragma once
// The record of the "y" parameters that describe the client on every backend JSON command;
// QANHttpParamsManager fills it. Every key is the snake_case form of its property name.
//
//   QANHttpParams params;
//   params.yLocal = "en";
//   nlohmann::json headers = params.toJSON();       // {"y_local": "en"}

#include <optional>
#include <string>

#include "KestromBase/QANBaseModel.h"

class QANHttpParams : public QANBaseModel {
  public:
    std::optional<std::string> yEnginVersion;
    std::optional<std::string> yVmsVersion;
    std::optional<std::string> yMarketVersion;
    std::optional<std::string> ySystemVersion;
    std::optional<std::string> yCpuModel;
    std::optional<std::string> ySentu36;
    std::optional<std::string> yLocal;
    std::optional<std::string> yLoginType;
    std::optional<std::string> yLoginOpenid;
    std::optional<std::string> yMarketChannel;
    std::optional<std::string> yBuildType;
    std::optional<std::string> yScreenResolution;
    std::optional<std::string> yIdfa;
    std::optional<std::string> yInstallSource;
    std::optional<std::string> yExpId;
    std::optional<std::string> yVia;
    std::optional<std::string> yCallType;
    std::optional<std::string> yIsForeground;
    std::optional<std::string> yCaller;
    std::optional<std::string> yPlatform;
    std::optional<std::string> yDeviceUuid;
    std::optional<std::string> yCpuCoreNumber;
    std::optional<std::string> yPhysicalMemory;
    std::optional<std::string> yFreeMemorySize;
    std::optional<std::string> yPackageType;
    std::optional<std::string> yMaxDiskSize;
    std::optional<std::string> yFreeDiskSize;

  protected:
    void declareProperties(QANPropertyList& list) override;
};
