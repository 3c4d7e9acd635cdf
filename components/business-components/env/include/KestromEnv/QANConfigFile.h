#pragma once
// The engine configuration of one Android app ("configfile"): virtual buttons, key mappings,
// file manager pages, file saving, multi-pane and camera.
//
//   auto config = QANBaseModel::modelWithJSON<QANConfigFile>(document);
//   bool fake = config && config->isUseFakeCamera && config->isUseFakeCamera->boolValue();

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "KestromBase/QANBaseModel.h"
#include "KestromEnv/QANNumber.h"

class QANFileManagerPageName : public QANBaseModel {
  public:
    std::optional<std::string> autoOpenFile;
    std::optional<QANNumber> autoRefreshPage;
    std::optional<std::string> pageId;
    std::optional<std::string> pageName;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

class QANFileSaveConfig : public QANBaseModel {
  public:
    std::optional<std::vector<nlohmann::json>> fileSavePath;
    std::optional<std::vector<nlohmann::json>> supportType;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

class QANMultipane : public QANBaseModel {
  public:
    std::optional<QANNumber> enable;
    std::optional<std::string> orientation;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

class QANVirtualBtnConfig : public QANBaseModel {
  public:
    std::optional<QANNumber> autoAddVirtualBtn;
    std::optional<QANNumber> autoWheelRevert;
    std::optional<std::string> classObject;
    std::optional<QANNumber> clickReset;
    std::optional<QANNumber> distance;
    std::optional<std::string> pageId;
    std::optional<QANNumber> residentBtn;
    std::optional<QANNumber> showVBtnDelayTime;
    std::optional<std::string> viewName;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

// One key mapping.
class QANRomKeyConfig : public QANBaseModel {
  public:
    std::optional<QANNumber> keyEventCode;
    std::optional<QANNumber> type;
    std::optional<std::string> viewName;
    std::optional<QANNumber> percentageX;
    std::optional<QANNumber> percentageY;
    std::optional<bool> useInterceptionActionDown;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

// The key mappings of one activity.
class QANVideoKeyArray : public QANBaseModel {
  public:
    std::optional<std::string> activityName;
    std::optional<std::vector<QANRomKeyConfig>> keyArray;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

class QANConfigFile : public QANBaseModel {
  public:
    std::optional<std::vector<nlohmann::json>> command;
    std::optional<QANNumber> enableVirtualButton;
    std::optional<std::vector<QANFileManagerPageName>> fileManagerPageName;
    std::optional<QANFileSaveConfig> fileSaveConfig;
    std::optional<QANNumber> hookNvForMiniProgram47;
    std::optional<QANNumber> isBlockBack;
    std::optional<QANNumber> isLoadPFW;
    std::optional<QANNumber> isPortraitScreen;
    std::optional<QANNumber> isUseFakeCamera;
    std::optional<std::vector<nlohmann::json>> mockNvBlackPage47;
    std::optional<QANMultipane> multipane;
    std::optional<std::vector<QANVirtualBtnConfig>> virtualBtnConfig;
    std::optional<std::vector<QANVideoKeyArray>> videoKeyArray;

  protected:
    void declareProperties(QANPropertyList& list) override;
};
