#pragma once
// What the information modules answer pages about this machine, as JSON models (unset fields
// are left out):
//
//   JSCPUInfo            {"core_number": 8, "vendor": 1}   // vendor 0 unknown, 4 Apple, 1 other
//   JSGetGraphicsInfos   {"primary_graphics": {...}, "vice_graphics": {...}}  // vice: 2nd adapter

#include <cstdint>
#include <optional>
#include <string>

#include "KestromBase/QANBaseModel.h"
#include "KestromSysInfo/QANSystemInfoModels.h"

struct JSCPUInfo : QANBaseModel {
    int64_t coreNumber = 0;  // "core_number"
    int64_t vendor = 0;

    static JSCPUInfo fromCPUInfo(const QANCPUInfo& cpu);

  protected:
    void declareProperties(QANPropertyList& list) override;
};

struct JSGetGraphicsInfoBase : QANBaseModel {
    std::optional<std::string> driverVersion;  // "driver_version"
    std::optional<std::string> model;
    std::optional<std::string> openglVersion;  // "opengl_version"
    std::optional<std::string> vendor;
    std::optional<std::string> deviceId;    // "device_id"
    std::optional<std::string> driverDate;  // "driver_date"
    std::optional<std::string> vendorId;    // "vendor_id", left out when empty

    static JSGetGraphicsInfoBase fromGraphicsInfo(const QANGraphicsInfo& graphics);

  protected:
    void declareProperties(QANPropertyList& list) override;
};

struct JSGetGraphicsInfos : QANBaseModel {
    std::optional<JSGetGraphicsInfoBase> primaryGraphics;  // "primary_graphics"
    std::optional<JSGetGraphicsInfoBase> viceGraphics;     // "vice_graphics"

    static JSGetGraphicsInfos fromGraphicsInfos(const QANGraphicsInfos& infos);

  protected:
    void declareProperties(QANPropertyList& list) override;
};
