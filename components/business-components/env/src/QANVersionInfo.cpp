#include "KestromEnv/QANVersionInfo.h"

#include <sstream>
#include <vector>

#include "QANMacLog/QANMacLogC.h"
#include "QANMacTessel/QANMacTessel.h"

namespace {

constexpr const char* kTag = "QANVersionInfo";

#define VERSION_LOG(level, ...) \
    QANMacLogC_Logf(level, kTag, __FILE__, __func__, __LINE__, __VA_ARGS__)

std::string nameDotBuild(const std::string& name, const std::string& build) {
    if (!name.empty() && !build.empty()) return name + "." + build;
    return name;
}

}  // namespace

QANVersionInfo& QANVersionInfo::sharedInstance() {
    static QANVersionInfo* instance = new QANVersionInfo(nullptr);
    return *instance;
}

QANVersionInfo::QANVersionInfo(QANMacTessel* publicTessel)
    : publicTessel_(publicTessel ? *publicTessel : QANMacTessel::publicTessel()) {
    setupEngineInfo();
    setupMarketInfo();
}

void QANVersionInfo::setupEngineInfo() {
    VERSION_LOG(2, "setupEngineInfo 开始");
    engineVersionName = publicTessel_.getStringForKey("exe_engine_version_name").value_or("");
    VERSION_LOG(2, "engineVersionName: %@", engineVersionName.c_str());
    engineBuildNo = publicTessel_.getStringForKey("exe_engine_build_no").value_or("");
    VERSION_LOG(2, "engineBuildNo: %@", engineBuildNo.c_str());
    engineVersionCode = publicTessel_.getStringForKey("exe_engine_version_code").value_or("");
    VERSION_LOG(2, "engineVersionCode: %@", engineVersionCode.c_str());
    minAssociatedEngineVersionCode.clear();
    imageVersion.clear();
    imageVersionCode.clear();
    VERSION_LOG(2, "setupEngineInfo 完成");
}

void QANVersionInfo::setupMarketInfo() {
    marketVersionName = publicTessel_.getStringForKey("market_version").value_or("");
    marketBuildNo = publicTessel_.getStringForKey("market_buil_no").value_or("");
    marketChannel = publicTessel_.getStringForKey("channel").value_or("");
}

std::string QANVersionInfo::engineVersion() const {
    return nameDotBuild(engineVersionName, engineBuildNo);
}

std::string QANVersionInfo::marketVersion() const {
    return nameDotBuild(marketVersionName, marketBuildNo);
}

std::optional<std::string> QANVersionInfo::fullEngineVersion() const {
    if (engineVersionName.empty() || engineBuildNo.empty()) return std::nullopt;
    return engineVersionName + "." + engineBuildNo;
}

void QANVersionInfo::initImageVersionCode() {
    std::vector<std::string> parts;
    std::istringstream pieces(imageVersion);
    for (std::string piece; std::getline(pieces, piece, '.');) parts.push_back(piece);
    // getline drops a trailing empty piece; "1.2." still has three parts.
    if (!imageVersion.empty() && imageVersion.back() == '.') parts.push_back("");
    if (parts.size() < 3) {
        VERSION_LOG(3, "版本格式错误");
        return;
    }
    imageVersionCode = parts[0] + parts[1] + parts[2] + "41";
}
