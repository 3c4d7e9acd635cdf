#include "KestromReport/QANReportBaseParamsBuilder.h"

#include "KestromBase/QANLocale.h"
#include "KestromSysInfo/QANPeripheralInfoHelper.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "QANMacLog/QANMacLogC.h"
#include "QANMacSentu/QANMacSentu.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/uuid/uuid.h"

namespace {

constexpr uint64_t kMiB = 1048576;

std::optional<std::string> nonEmpty(const std::optional<std::string>& text) {
    if (text && !text->empty()) {
        return text;
    }
    return std::nullopt;
}

std::string orEmpty(const std::optional<std::string>& text) { return text.value_or(""); }

}  // namespace

QANReportBaseParamsBuilder& QANReportBaseParamsBuilder::sharedInstance() {
    static QANReportBaseParamsBuilder instance(Environment{});
    return instance;
}

QANReportBaseParamsBuilder::QANReportBaseParamsBuilder(Environment environment)
    : env_(std::move(environment)) {
    if (!env_.systemInfoHelper) env_.systemInfoHelper = &QANSystemInfoHelper::sharedInstance();
    if (!env_.peripheralInfoHelper) {
        env_.peripheralInfoHelper = &QANPeripheralInfoHelper::sharedInstance();
    }
    if (!env_.sentu36) env_.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    if (!env_.preferredLanguages) {
        env_.preferredLanguages = [] { return QANLocale::preferredLanguages(); };
    }
    if (!env_.regionCode) {
        env_.regionCode = [] { return QANLocale::currentRegionCode().value_or(""); };
    }
    if (!env_.makeSessionId) env_.makeSessionId = qan::uuid::randomUpperCase;

    QANSystemInfoHelper& system = *env_.systemInfoHelper;
    cpuInfo_ = system.getCPUInfo();
    memoryInfo_ = system.getMemoryInfo();
    graphicsInfos_ = system.getGraphicsInfos();
    diskInfo_ = system.getDiskInfo();
    systemVersion_ = system.getOSVersion();
    systemUserName_ = system.getCurrentUserName();
    systemFullUserName_ = system.getCurrentFullUserName();
}

QANMacTessel& QANReportBaseParamsBuilder::store() {
    return env_.publicStore ? *env_.publicStore : QANMacTessel::publicTessel();
}

QANReportBaseParams QANReportBaseParamsBuilder::build() {
    std::optional<QANScreenInfo> screen = env_.peripheralInfoHelper->getCurrentAppScreenInfo();
    QANPowerInfo power = env_.systemInfoHelper->getPowerInfo();
    QANMacTessel& pub = store();
    auto text = [&pub](const char* key) { return pub.getStringForKey(std::string(key)); };

    QANReportBaseParams p;
    p.sentu36 = env_.sentu36();
    p.buildType = text("market_build_type");
    p.buildConfig = text("market_build_config");
    p.mainVersion = text("market_version");
    if (std::optional<std::string> buildNo = text("market_buil_no"); p.mainVersion && buildNo) {
        p.appFullVersion = *p.mainVersion + "." + *buildNo;
    }
    std::optional<std::string> engineName = text("engine_version_name");
    std::optional<std::string> engineBuild = text("engine_build_no");
    if (engineName && engineBuild) {
        p.engineVersion = *engineName + "." + *engineBuild;
    }
    p.appVersionCode = text("market_version_code");
    p.engineVersionCode = nonEmpty(text("engine_version_code"));
    p.imageVersion = text("image_version");
    p.minAssociatedEngineVersionCode = nonEmpty(text("min_associated_engine_version_code"));
    p.engineEnv = text("engine_env");
    std::optional<std::string> pcName = nonEmpty(text("exe_engine_version_name"));
    std::optional<std::string> pcBuild = nonEmpty(text("exe_engine_build_no"));
    if (pcName && pcBuild) {
        p.pcEngineVersion = *pcName + "." + *pcBuild;
    }
    p.pcEngineVersionCode = nonEmpty(text("exe_engine_version_code"));
    p.pcMinAssociatedEngineVersionCode = nonEmpty(text("exe_min_associated_engine_version_code"));

    p.architecture = cpuInfo_.architecture;
    p.clientType = "3";
    p.bizId = "macqan";
    p.cpuCoreNumber = std::to_string(cpuInfo_.coreCount);
    p.cpuModel = cpuInfo_.cpuType;
    p.cpuVendor = cpuInfo_.brand;
    p.logicCpuCoreNumber = std::to_string(cpuInfo_.logicCoreNumber);
    // Without a known screen there is no dpi or resolution to tell.
    if (screen) {
        p.dpi = std::to_string(screen->dpi);
        p.resolution = screen->resolutionString();
    }
    std::vector<std::string> languages = env_.preferredLanguages();
    p.locale = languages.empty() ? std::string("en") : languages.front();
    p.physicalMemory = std::to_string(memoryInfo_.total / kMiB);
    p.region = env_.regionCode();
    p.systemType = "macOS";
    p.systemVersion = systemVersion_;
    p.systemUserName = systemUserName_;
    p.systemFullUserName = systemFullUserName_;
    p.diskTotalSpace = std::to_string(diskInfo_.total / kMiB);
    p.mediaChannel = text("channel");
    p.installSource = orEmpty(text("install_source"));
    p.fromSource = "";
    p.openglVersion = graphicsInfos_.primaryGraphics.openglVersion;
    p.vdiDiscType = diskInfo_.isSSD ? "1" : "0";
    p.acStatus = std::to_string(power.acStatus);
    p.laptop = power.isLaptop ? "1" : "0";
    p.powerStrategy = std::to_string(power.powerStrategy);
    p.openid = text("openid");
    p.expId = nonEmpty(text("report.expId.shortcutAutoOpen"));
    p.callType = nonEmpty(text("market_report_session_call_type"));
    if (!p.callType) p.callType = text("market_start_type");
    p.callSubtype = nonEmpty(text("market_report_session_call_subtype"));
    if (!p.callSubtype) p.callSubtype = text("market_call_subtype");
    p.marketSessionId = text("market_report_session_id");
    p.isBackgroundMode = pub.getBoolForKey(std::string("is_background_mode"), false);
    p.serverCmdEnvType =
        std::to_string(pub.getInt64ForKey(std::string("qan_mac_json_cmd_env_type")));
    return p;
}

std::string QANReportBaseParamsBuilder::refreshReportSession() {
    QANMacTessel& pub = store();
    auto text = [&pub](const char* key) {
        return pub.getStringForKey(std::string(key)).value_or("");
    };
    std::string startType = text("market_start_type");
    if (startType.empty() || startType == "0") {
        startType = "1";
    }
    std::string subtype = text("market_call_subtype");
    if (subtype.empty()) {
        subtype = startType == "1" ? "3" : "0";
    }
    std::string sessionId = text("market_report_session_id");
    std::string lastCallType = text("market_report_session_call_type");
    const bool established = hasEstablishedSession_.load();
    const bool callTypeChanged = lastCallType.empty() || lastCallType != startType;
    const bool warmCall = established && startType != "1";

    std::string reason;
    if (established && !callTypeChanged && !warmCall && !sessionId.empty()) {
        reason = "reuse";
    } else {
        sessionId = env_.makeSessionId();
        pub.setString(sessionId, std::string("market_report_session_id"));
        reason = !established      ? "cold_start"
                 : callTypeChanged ? "call_type"
                 : warmCall        ? "warm_call"
                                   : "empty_session";
    }
    pub.setString(startType, std::string("market_report_session_call_type"));
    pub.setString(subtype, std::string("market_report_session_call_subtype"));
    pub.setString("0", std::string("market_call_entry_pending"));
    hasEstablishedSession_.store(true);

    QANMacLogC_Logf(2, "QANReportBaseParamsBuilder", __FILE__, __func__, __LINE__,
                    "refreshReportSession reason=%@ market_session_id=%@ call_type=%@ "
                    "call_subtype=%@ last_call_type=%@",
                    reason.c_str(), sessionId.c_str(), startType.c_str(), subtype.c_str(),
                    lastCallType.empty() ? "(空)" : lastCallType.c_str());
    return sessionId;
}

bool QANReportBaseParamsBuilder::shouldTreatAsPlainWarmStart() {
    return hasEstablishedSession_.load() &&
           store().getStringForKey(std::string("market_call_entry_pending")).value_or("") != "1";
}
