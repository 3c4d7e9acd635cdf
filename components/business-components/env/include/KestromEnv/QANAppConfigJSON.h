#pragma once
// The display configuration of one Android app ("appconfigjson"): resolution, aspect ratio,
// frame rate, rotation, window chrome, logins and caching.
//
//   auto config = QANBaseModel::modelWithJSON<QANAppConfigJSON>(document);
//   if (config && config->rotation) use(config->rotation->integerValue());
//
// Members are read from their snake_case key or, when it is absent, from the property name;
// an absent member leaves its property without a value.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"
#include "KestromEnv/QANButtonConfigModel.h"
#include "KestromEnv/QANNumber.h"

using QANJSONList = std::vector<nlohmann::json>;

class QANFeatureConfig : public QANBaseModel {
  public:
    std::optional<QANNumber> isShowKeymapSidebar;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

// A bar or menu of the window chrome.
class QANConfig : public QANBaseModel {
  public:
    std::optional<QANJSONList> items;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

// One menu item shown greyed.
class QANBreadmenuGrayConfig : public QANBaseModel {
  public:
    std::optional<QANNumber> itemId;
    std::optional<QANNumber> needGray;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

// The window chrome.
class QANFunctionConfig : public QANBaseModel {
  public:
    std::optional<std::vector<QANBreadmenuGrayConfig>> breadmenuGrayConfig;
    std::optional<std::vector<QANButtonConfigModel>> buttonConfigs;
    std::optional<QANConfig> titlebarConfig;
    std::optional<QANConfig> breadmenuConfig;
    std::optional<QANConfig> functionbarConfig;
    std::optional<QANConfig> topbarConfig;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

class QANAppConfigJSON : public QANBaseModel {
  public:
    std::optional<QANNumber> globalMaxNotificationCount;
    std::optional<QANNumber> resolutionHeight;
    std::optional<std::string> dpiConfig;
    std::optional<QANNumber> maximumFrameRate;
    std::optional<QANNumber> zp;
    std::optional<QANNumber> vulkanPerfer;
    std::optional<QANNumber> screenDimension;
    std::optional<QANNumber> mediaMiniWindow;
    std::optional<QANNumber> highRefreshGuideID;
    std::optional<QANJSONList> aspectRatio;
    std::optional<QANJSONList> permissions;
    std::optional<QANJSONList> selectableAspectRatio;
    std::optional<QANNumber> mediaTray;
    std::optional<QANNumber> maxNotificationCount;
    std::optional<QANNumber> resolutionWidth;
    std::optional<QANFunctionConfig> functionConfig;
    std::optional<QANFeatureConfig> featureConfig;
    std::optional<QANNumber> highRefreshRate;
    std::optional<QANNumber> defaultFrameRate;
    std::optional<QANNumber> useDPIConfig;
    std::optional<QANNumber> rotation;
    std::optional<QANNumber> disableOrientation;
    std::optional<QANNumber> location;
    std::optional<nlohmann::json> cameraConfig;
    std::optional<QANNumber> autoFullscreen;
    std::optional<QANNumber> supportSplitScreen;
    std::optional<QANNumber> isRightButtonClickDelay;
    std::optional<QANNumber> reportNotification;
    std::optional<QANNumber> enableNvLogin;
    std::optional<QANNumber> enableKxLogin;
    std::optional<QANNumber> defaultPhysicalResolution;
    std::optional<QANNumber> isUseFakeCamera;
    std::optional<QANNumber> isZelkActivated;
    std::optional<QANNumber> pageCacheLimit;
    std::optional<QANNumber> disablePageCache;

  protected:
    void declareProperties(QANPropertyList& list) override;
};
