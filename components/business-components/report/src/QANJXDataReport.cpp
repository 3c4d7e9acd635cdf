#include "KestromReport/QANJXDataReport.h"

#include "KestromReport/QANReportView.h"
#include "QANMacDataReport/QANMacDataReport.h"
#include "QANMacLog/QANMacLogC.h"
#include "Trackwell/TRWJXReportComponent.h"
#include "qan/dispatch/main_loop.h"

std::atomic<bool> gIsDebug{false};

#define REPORT_LOG(level, tag, ...) \
    QANMacLogC_Logf(level, tag, __FILE__, __func__, __LINE__, __VA_ARGS__)

namespace {

constexpr int kInfo = 2;
constexpr int kWarn = 3;
constexpr const char* kTag = "QANDataReport";

std::shared_ptr<QANReportView> reportView(const std::shared_ptr<TWView>& view) {
    return std::dynamic_pointer_cast<QANReportView>(view);
}

std::optional<std::string> customPageIdOf(const std::shared_ptr<TWView>& view) {
    std::shared_ptr<QANReportView> reporting = reportView(view);
    return reporting ? reporting->tk_customPageId() : std::nullopt;
}

// The first non-empty of: "jx_pgid"; the view's custom page id; its page view's page id; its
// page view's custom page id.
std::optional<std::string> resolvePageId(const nlohmann::json& params,
                                         const std::shared_ptr<TWView>& view) {
    std::vector<std::optional<std::string>> candidates;
    if (auto it = params.find("jx_pgid"); it != params.end() && it->is_string()) {
        candidates.push_back(it->get<std::string>());
    }
    if (view) {
        candidates.push_back(customPageIdOf(view));
        if (std::shared_ptr<TWView> page = view->tk_pageView()) {
            candidates.push_back(page->tk_pageId());
            candidates.push_back(customPageIdOf(page));
        }
    }
    for (const std::optional<std::string>& candidate : candidates) {
        if (candidate && !candidate->empty()) {
            return candidate;
        }
    }
    return std::nullopt;
}

// Setting a missing value removes the key.
void setOrRemove(nlohmann::json& params, const char* key,
                 const std::optional<nlohmann::json>& value) {
    if (value) {
        params[key] = *value;
    } else {
        params.erase(key);
    }
}

std::optional<nlohmann::json> textOf(const std::optional<std::string>& text) {
    return text ? std::optional<nlohmann::json>(*text) : std::nullopt;
}

std::optional<nlohmann::json> member(const nlohmann::json& params, const char* key) {
    auto it = params.find(key);
    return it == params.end() ? std::nullopt : std::optional<nlohmann::json>(*it);
}

std::string textForLog(const std::optional<nlohmann::json>& value) {
    if (!value) return "(null)";
    return value->is_string()
               ? value->get<std::string>()
               : value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

QANJXDataReport& QANJXDataReport::sharedInstance() {
    static QANJXDataReport instance(
        Environment{&TWTrackwell::sharedInstance(), &QANMacDataReport::sharedInstance(),
                    &QANDataReportParamsBuilder::builder(), &qan::dispatch::mainQueue()});
    return instance;
}

QANJXDataReport& QANJXDataReporter() { return QANJXDataReport::sharedInstance(); }

QANJXDataReport::QANJXDataReport(Environment environment) : env_(environment) {}

void QANJXDataReport::setup(bool isDebug, const std::string& documentPath,
                            QANDataReportParamsBuilder::BaseParamsBlock baseParamsBlock) {
    gIsDebug.store(isDebug);
    QANDataReportParamsBuilder* builder = env_.paramsBuilder;
    builder->setBaseParamsBlock(std::move(baseParamsBlock));
    env_.analytics->setCommonParamsBlock(
        [builder]() -> std::optional<nlohmann::json> { return builder->baseParams(); });
    if (!documentPath.empty()) {
        env_.sdk->setDocumentPath(documentPath);
    }
    initJXSDK();
    REPORT_LOG(kInfo, kTag, "setup data report: %@",
               builder->baseParams()
                   .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)
                   .c_str());
}

void QANJXDataReport::initJXSDK() {
    REPORT_LOG(kInfo, kTag, "initJXSDK");
    QANDataReportParamsBuilder* provider = env_.paramsBuilder;
    env_.sdk->startWithComponent(
        TRWJXReportComponent::build([this, provider](TRWJXReportComponent& c) {
            c.setLogger(this);
            c.setJxReportDelegate(this);
            c.setJxReportListener(this);
            c.setPublicParamsProvider(provider);
            c.hookConfig.delegateHookMethod = 2;
            c.viewExposurePolicy = 2;
            c.viewEndExposurePolicy = 0;
            c.pageLink = true;
            c.configuration().setIsCachedViewVisilble(true);
            c.configuration().lessViewDetection = true;
            c.configuration().viewDetectionMonitor = true;
            c.debugMode = gIsDebug.load();
        }));
}

void QANJXDataReport::submit(bool immediately, std::function<void()> work) {
    if (immediately) {
        work();
    } else {
        reportQueue_.async(std::move(work));
    }
}

void QANJXDataReport::reportEventCode(const std::string& code, const nlohmann::json& params,
                                      bool immediately, Completion completion) {
    submit(immediately, [this, code, params, completion = std::move(completion)] {
        env_.sdk->reportWithEvent(code, params, nullptr);
        if (completion) {
            completion();
        }
    });
}

void QANJXDataReport::reportEventCode(const std::string& code, const nlohmann::json& params,
                                      Completion completion) {
    reportEventCode(code, params, false, std::move(completion));
}

void QANJXDataReport::reportEventCode(const std::string& code, const nlohmann::json& params) {
    reportEventCode(code, params, false, nullptr);
}

void QANJXDataReport::reportEventCodeImmediately(const std::string& code,
                                                 const nlohmann::json& params) {
    reportEventCode(code, params, true, nullptr);
}

void QANJXDataReport::reportEventCode(const std::string& code, const QANBaseModel& model,
                                      bool immediately, Completion completion) {
    reportEventCode(code, model.toJSON(), immediately, std::move(completion));
}

void QANJXDataReport::reportEventCode(const std::string& code, const QANBaseModel& model,
                                      Completion completion) {
    reportEventCode(code, model.toJSON(), false, std::move(completion));
}

void QANJXDataReport::reportEventCode(const std::string& code, const QANBaseModel& model) {
    reportEventCode(code, model.toJSON(), false, nullptr);
}

void QANJXDataReport::reportEventCodeImmediately(const std::string& code,
                                                 const QANBaseModel& model) {
    reportEventCode(code, model.toJSON(), true, nullptr);
}

void QANJXDataReport::reportEventCode(const std::string& code, const nlohmann::json& params,
                                      const std::shared_ptr<TWView>& view) {
    env_.sdk->reportWithEvent(code, params, view);
}

void QANJXDataReport::reportImpEventWithView(const std::shared_ptr<TWView>& view) {
    if (view) {
        env_.sdk->reportImpEventWithView(view);
    }
}

void QANJXDataReport::reportClickEventWithView(const std::shared_ptr<TWView>& view) {
    if (view) {
        env_.sdk->reportClickEventWithView(view);
    }
}

void QANJXDataReport::reportClickEventWithView(const std::shared_ptr<TWView>& view,
                                               bool immediately) {
    if (!view) {
        return;
    }
    if (std::shared_ptr<QANReportView> reporting = reportView(view)) {
        reporting->setTk_reportImmediately(immediately);
    }
    env_.sdk->reportClickEventWithView(view);
}

bool QANJXDataReport::isOnReportQueue() const { return reportQueue_.isCurrent(); }

std::optional<nlohmann::json> QANJXDataReport::decodeUdfKvToDict(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    try {
        nlohmann::json parsed = nlohmann::json::parse(text);
        if (parsed.is_object()) {
            return parsed;
        }
    } catch (const std::exception& e) {
        REPORT_LOG(kWarn, kTag, "解析 udf_kv 失败: %@", e.what());
    }
    return std::nullopt;
}

void QANJXDataReport::addParamToUdfDict(nlohmann::json* dict, const std::string& key,
                                        const std::optional<nlohmann::json>& value) {
    if (dict && !key.empty() && value) {
        (*dict)[key] = *value;
    }
}

std::string QANJXDataReport::encodeUdfDict(const std::optional<nlohmann::json>& dict,
                                           const std::string& original) {
    if (!dict) {
        return original;
    }
    try {
        std::string text = dict->dump();
        return text.empty() ? original : text;
    } catch (const std::exception& e) {
        REPORT_LOG(kWarn, kTag, "重编码 udf_kv 失败: %@", e.what());
        return original;
    }
}

void QANJXDataReport::logLevel(int level, const std::string& str) {
    int mapped = -1;
    switch (level) {
        case 0:
            mapped = 0;
            break;
        case 1:
            mapped = 1;
            break;
        case 2:
        case 3:
            mapped = 2;
            break;
        case 4:
            mapped = 3;
            break;
        case 5:
            mapped = 4;
            break;
        default:
            return;
    }
    REPORT_LOG(mapped, "JXSDK", "%@", str.c_str());
}

bool QANJXDataReport::jxReportEvent(const TRWReportEvent& event) {
    std::shared_ptr<QANReportView> reporting = reportView(event.view);
    if (reporting && env_.mainQueue && env_.mainQueue->isCurrent()) {
        reporting->collect();
    }
    const bool atOnce = isOnReportQueue() || (reporting && reporting->tk_reportImmediately());
    submit(atOnce, [this, event] { handOff(event); });
    return true;
}

void QANJXDataReport::handOff(const TRWReportEvent& event) {
    const std::string& id = event.eventId;
    REPORT_LOG(kInfo, kTag, "上报平台事件: %@", id.c_str());
    std::optional<std::string> pageId = resolvePageId(event.params, event.view);
    std::shared_ptr<QANReportView> reporting = reportView(event.view);
    std::optional<std::string> cardId = reporting ? reporting->tk_cardId() : std::nullopt;
    std::optional<nlohmann::json> elementId = member(event.params, "jx_eid");
    nlohmann::json params = event.params.is_object() ? event.params : nlohmann::json::object();

    if (id == "jx_pgin" || id == "jx_pgout") {
        setOrRemove(params, "pgid", textOf(pageId));
        setOrRemove(params, "last_pgid", member(event.params, "jx_ref_pgid"));
        REPORT_LOG(kInfo, kTag, "页面%@ pgid=%@ last_pgid=%@", id == "jx_pgin" ? "进入" : "退出",
                   pageId.value_or("(null)").c_str(),
                   textForLog(member(event.params, "jx_ref_pgid")).c_str());
    } else if (id == "jx_imp" || id == "jx_clck") {
        setOrRemove(params, "pgid", textOf(pageId));
        setOrRemove(params, "card_id", textOf(cardId));
        setOrRemove(params, "eid", elementId);
        if (!params.contains("jx_pgid")) {
            setOrRemove(params, "jx_pgid", textOf(pageId));
        }
        if (!params.contains("jx_pgstp")) {
            params["jx_pgstp"] = 1;
        }
        if (auto udf = params.find("udf_kv"); udf != params.end() && udf->is_string()) {
            const std::string original = udf->get<std::string>();
            std::optional<nlohmann::json> dict = decodeUdfKvToDict(original);
            if (dict) {
                addParamToUdfDict(&*dict, "card_id", textOf(cardId));
                if (std::string encoded = encodeUdfDict(dict, original); !encoded.empty()) {
                    params["udf_kv"] = encoded;
                }
            }
        }
        REPORT_LOG(kInfo, kTag, "元素%@ pgid=%@ card_id=%@ eid=%@ udf_kv=%@",
                   id == "jx_imp" ? "曝光" : "点击", pageId.value_or("(null)").c_str(),
                   cardId.value_or("(null)").c_str(), textForLog(elementId).c_str(),
                   textForLog(member(params, "udf_kv")).c_str());
    }
    env_.analytics->reportEventCode(id, params);
}

void QANJXDataReport::trackwell(TWTrackwell&, const std::shared_ptr<TWView>& view) {
    std::shared_ptr<QANReportView> reporting = reportView(view);
    if (QANReportView::ExposureBlock block =
            reporting ? reporting->tk_elementExposureCallbackBlock() : nullptr) {
        block(true);
    }
}

void QANJXDataReport::trackwell(TWTrackwell&, const std::shared_ptr<TWView>& view, int64_t) {
    std::shared_ptr<QANReportView> reporting = reportView(view);
    if (QANReportView::ExposureBlock block =
            reporting ? reporting->tk_elementExposureCallbackBlock() : nullptr) {
        block(false);
    }
}
