#include "GHOS_Diagnose/GHTesselFactoryImpl.h"
#include "tessel/libTessel/Tessel.h"

GHTesselFactoryImpl& GHTesselFactoryImpl::sharedInstance() {
    static GHTesselFactoryImpl factory;
    return factory;
}

std::shared_ptr<Tessel> GHTesselFactoryImpl::tesselWithID(const std::string& identifier) {
    return Tessel::tesselWithID(identifier, TesselMultiProcess);
}
