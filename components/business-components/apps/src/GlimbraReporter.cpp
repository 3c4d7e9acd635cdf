#include "KestromApps/GlimbraReporter.h"

#include "KestromReport/QANJXDataReport.h"
#include "QANMacLog/QANMacLogC.h"
#include "TextUtil.h"

#define REPORTER_LOG(...) \
    QANMacLogC_Logf(2, "GlimbraReporter", __FILE__, __func__, __LINE__, __VA_ARGS__)

GlimbraReporter& GlimbraReporter::sharedInstance() {
    static GlimbraReporter instance;
    return instance;
}

GlimbraReporter::GlimbraReporter(Sink sink) : sink_(std::move(sink)) {
    if (!sink_) {
        sink_ = [](const std::string& code, const nlohmann::json& params) {
            QANJXDataReporter().reportEventCodeImmediately(code, params);
        };
    }
}

nlohmann::json GlimbraReporter::virtualAppParams() {
    return {{"appname", "VelmoraQandor-快捷键工具"},
            {"pkgname", "com.velmora.qanmac.rizazirara"},
            {"appid", "11111112"},
            {"launch_app_id", "11111112"},
            {"format_type", "dmg"}};
}

std::string GlimbraReporter::normalizedSource(const std::optional<std::string>& source) {
    std::string text = apps::trimmed(source.value_or(""));
    if (text.empty()) return "unknown";
    if (text == "menubar_panel") return "menubar";
    return text;
}

void GlimbraReporter::reportShowAppFromSource(const std::optional<std::string>& source,
                                              const std::optional<std::string>& feature) {
    nlohmann::json params = virtualAppParams();
    const std::string cardId = normalizedSource(source);
    params["open_cardid"] = cardId;
    if (feature && !feature->empty()) {
        params["feature"] = *feature;
    }
    reportEventCode("show_app", params);
    REPORTER_LOG("show_app feature=%@ open_cardid=%@", feature ? feature->c_str() : nullptr,
                 cardId.c_str());
}

void GlimbraReporter::reportToggleStatus(int status, const std::optional<std::string>& toggleName,
                                         const std::optional<std::string>& sourceScene) {
    if (!toggleName || toggleName->empty()) {
        return;
    }
    nlohmann::json params = virtualAppParams();
    params["status"] = status;
    params["toggle_name"] = *toggleName;
    params["source_scene"] = sourceScene.value_or("");
    reportEventCode("toggle_status", params);
    REPORTER_LOG("toggle_status status=%d toggle_name=%@ source_scene=%@", status,
                 toggleName->c_str(), sourceScene.value_or("").c_str());
}

void GlimbraReporter::reportEventCode(const std::string& code, const nlohmann::json& params) {
    if (code.empty()) {
        return;
    }
    sink_(code, params);
}
