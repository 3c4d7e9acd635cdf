#include <filesystem>
#include <system_error>

#include "GHOS_Diagnose/GHOSConsoleLine.h"
#include "GHOS_Diagnose/GHTesselFactoryImpl.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"
#include "tessel/Tessel.h"
#include "tessel/libTessel/Tessel.h"

namespace {

std::filesystem::path storeRoot() {
    std::string id = qan::lifecycle::ProcessIdentity::current().bundleIdentifier;
    return qan::paths::applicationSupport(id.empty() ? "unknown" : id);
}

}  // namespace

GHTesselFactoryImpl& GHTesselFactoryImpl::sharedInstance() {
    static GHTesselFactoryImpl factory;
    return factory;
}

std::shared_ptr<Tessel> GHTesselFactoryImpl::tesselWithID(const std::string& identifier) {
    if (identifier.empty()) return nullptr;
    const std::string root = storeRoot().string();
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (ec) ghos::printConsoleLine("Error creating app specific directory: " + ec.message());
    // The library keeps the root of its first initialisation; the stores name theirs, so they
    // land here also when another component initialised the library first.
    if (tessel::Tessel::getRootDir().empty()) Tessel::initializeTessel(root);
    return Tessel::tesselWithID(identifier, root);
}
