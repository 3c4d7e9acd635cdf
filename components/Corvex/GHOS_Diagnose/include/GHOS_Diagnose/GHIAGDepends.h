#pragma once
// What the log-diagnosis SDK is built on: a logger, a key-value store factory and a packer.
//
//   auto depends = GHIAGDepends::dependsWithLogImp(logger, &GHTesselFactoryImpl::sharedInstance(),
//                                                  packer);

#include <memory>

#include "GHOS_Diagnose/GHLogFilePackerImp.h"
#include "GHOS_Diagnose/GHLoggingIMPProtocol.h"
#include "GHOS_Diagnose/GHTesselFactoryImpl.h"

struct GHIAGDepends {
    static std::shared_ptr<GHIAGDepends> dependsWithLogImp(
        std::shared_ptr<GHLoggingIMPProtocol> logImp, GHTesselFactoryImpl* kvFactoryImp,
        std::shared_ptr<GHLogFilePackerImp> filePackerImp) {
        auto depends = std::make_shared<GHIAGDepends>();
        depends->logImp = std::move(logImp);
        depends->kvFactoryImp = kvFactoryImp;
        depends->filePackerImp = std::move(filePackerImp);
        return depends;
    }

    std::shared_ptr<GHLoggingIMPProtocol> logImp;
    GHTesselFactoryImpl* kvFactoryImp = nullptr;  // process-wide; never owned
    std::shared_ptr<GHLogFilePackerImp> filePackerImp;
};
