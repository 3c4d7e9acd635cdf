#pragma once
// A DPI configuration: how window DPI maps onto the Android engine's DPI.
//
//   auto dpi = QANBaseModel::modelWithJSON<QANDPIConfig>(document);
//   for (const auto& row : dpi->dpiMap.value_or({})) use(row.aospDPI);

#include <optional>
#include <vector>

#include "KestromBase/QANBaseModel.h"
#include "KestromEnv/QANNumber.h"

class QANDPIMap : public QANBaseModel {
  public:
    std::optional<QANNumber> windowsMaxDPI;
    std::optional<QANNumber> aospDPI;
    std::optional<QANNumber> windowsMiniDPI;

  protected:
    void declareProperties(QANPropertyList& list) override;
};

class QANDPIConfig : public QANBaseModel {
  public:
    std::optional<QANNumber> windowsDPIScale;
    std::optional<QANNumber> screenScalingFactor;
    std::optional<std::vector<QANDPIMap>> dpiMap;
    std::optional<QANNumber> windowsScreenMiniInch;
    std::optional<QANNumber> windowsScreenMaxInch;
    std::optional<QANNumber> aospScale;

  protected:
    void declareProperties(QANPropertyList& list) override;
};
