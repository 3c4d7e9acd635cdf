#include "tessel/libTessel/TesselHandler.h"

void TesselHandler::tesselLogWithLevel(TesselLogLevel, const std::string&, int, const std::string&,
                                       const std::string&) {}

TesselRecoverStrategic TesselHandler::onTesselCRCCheckFail(const std::string&) {
    return TesselRecoverStrategic::OnErrorDiscard;
}

TesselRecoverStrategic TesselHandler::onTesselFileLengthError(const std::string&) {
    return TesselRecoverStrategic::OnErrorDiscard;
}

void TesselHandler::onTesselContentChange(const std::string&) {}
