#include "KestromJSAPI/JSSystemInfoRecords.h"

JSCPUInfo JSCPUInfo::fromCPUInfo(const QANCPUInfo& cpu) {
    JSCPUInfo info;
    info.coreNumber = cpu.coreCount;
    info.vendor = cpu.vendor();
    return info;
}

void JSCPUInfo::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("coreNumber", coreNumber);
    list.add("vendor", vendor);
}

JSGetGraphicsInfoBase JSGetGraphicsInfoBase::fromGraphicsInfo(const QANGraphicsInfo& graphics) {
    JSGetGraphicsInfoBase info;
    info.driverVersion = graphics.driverVersion;
    info.model = graphics.model;
    info.openglVersion = graphics.openglVersion;
    info.vendor = graphics.vendor;
    info.deviceId = graphics.deviceId;
    info.driverDate = graphics.driverDate;
    if (!graphics.vendorId.empty()) info.vendorId = graphics.vendorId;
    return info;
}

void JSGetGraphicsInfoBase::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("driverVersion", driverVersion);
    list.add("model", model);
    list.add("openglVersion", openglVersion);
    list.add("vendor", vendor);
    list.add("deviceId", deviceId);
    list.add("driverDate", driverDate);
    list.add("vendorId", vendorId);
}

JSGetGraphicsInfos JSGetGraphicsInfos::fromGraphicsInfos(const QANGraphicsInfos& infos) {
    JSGetGraphicsInfos result;
    result.primaryGraphics = JSGetGraphicsInfoBase::fromGraphicsInfo(infos.primaryGraphics);
    if (infos.viceGraphics)
        result.viceGraphics = JSGetGraphicsInfoBase::fromGraphicsInfo(*infos.viceGraphics);
    return result;
}

void JSGetGraphicsInfos::declareProperties(QANPropertyList& list) {
    QANBaseModel::declareProperties(list);
    list.add("primaryGraphics", primaryGraphics);
    list.add("viceGraphics", viceGraphics);
}
