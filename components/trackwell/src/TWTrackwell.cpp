#include "Trackwell/TWTrackwell.h"

#include <chrono>

#include "qan/paths/paths.h"

namespace {

constexpr int kLogInfo = 2;
constexpr int kLogWarn = 4;

int64_t nowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void setText(nlohmann::json& params, const char* key, const std::optional<std::string>& value) {
    if (value) {
        params[key] = *value;
    }
}

// The provider's public values under the SDK's public keys, then its business parameters
// where the event does not carry the key yet.
void addPublicParams(nlohmann::json& params, TRWJXPublicParamsProvider& provider,
                     const std::string& eventId) {
    setText(params, "jx_guid", provider.getGuid());
    setText(params, "jx_kx", provider.getKX());
    setText(params, "jx_kxopenid", provider.getKXOpenID());
    setText(params, "jx_nvopenid", provider.getNvOpenID());
    setText(params, "jx_mainlogin", provider.getMainLogin());
    setText(params, "jx_accountid", provider.getAccountID());
    if (std::optional<int64_t> startType = provider.getStartType()) {
        params["jx_appin_type"] = std::to_string(*startType);
    }
    setText(params, "jx_appin_callfrom", provider.getCallFrom());
    setText(params, "jx_appin_callschema", provider.getCallScheme());
    if (std::optional<bool> cold = provider.getAppInIsCold()) {
        params["jx_appin_iscold"] = *cold ? "1" : "0";
    }
    std::optional<nlohmann::json> business = provider.getBusinessPublicParamsWithEvent(eventId);
    if (business && business->is_object()) {
        for (const auto& [key, value] : business->items()) {
            if (!params.contains(key)) {
                params[key] = value;
            }
        }
    }
}

}  // namespace

TWTrackwell& TWTrackwell::sharedInstance() {
    static TWTrackwell instance;
    return instance;
}

void TWTrackwell::setDocumentPath(const std::string& path) {
    std::lock_guard lock(mutex_);
    documentPath_ = path;
}

std::filesystem::path TWTrackwell::documentPath() const {
    std::lock_guard lock(mutex_);
    if (documentPath_.empty()) {
        return qan::paths::userDir(qan::paths::UserDir::Documents);
    }
    return documentPath_;
}

void TWTrackwell::startWithComponent(const std::shared_ptr<TRWJXReportComponent>& component) {
    if (!component) {
        log(kLogWarn, "start refused: no component");
        return;
    }
    std::size_t heldCount = 0;
    {
        std::lock_guard lock(mutex_);
        component_ = component;
        heldCount = held_.size();
        // Someone else is already delivering the held events; they will take this start's too.
        if (draining_) return;
        draining_ = true;
    }
    log(kLogInfo, "started, delivering " + std::to_string(heldCount) + " held events");
    // Events reported while the held ones go out join the end of the queue, so every event
    // still reaches the delegate in the order it was reported.
    for (;;) {
        std::vector<Pending> batch;
        {
            std::lock_guard lock(mutex_);
            if (held_.empty()) {
                draining_ = false;
                return;
            }
            batch.swap(held_);
        }
        for (const Pending& pending : batch) {
            deliver(pending);
        }
    }
}

bool TWTrackwell::isStarted() const {
    std::lock_guard lock(mutex_);
    return component_ != nullptr;
}

std::shared_ptr<TRWJXReportComponent> TWTrackwell::component() const {
    std::lock_guard lock(mutex_);
    return component_;
}

void TWTrackwell::reportWithEvent(const std::string& eventId, const nlohmann::json& args,
                                  const std::shared_ptr<TWView>& view) {
    if (eventId.empty()) {
        log(kLogWarn, "report dropped: empty event code");
        return;
    }
    Pending pending{eventId, args.is_object() ? args : nlohmann::json::object(), view};
    {
        std::lock_guard lock(mutex_);
        if (!component_ || draining_) {
            held_.push_back(std::move(pending));
            return;
        }
    }
    deliver(pending);
}

void TWTrackwell::reportImpEventWithView(const std::shared_ptr<TWView>& view) {
    if (!view) {
        return;
    }
    view->recordExposure(nowMilliseconds());
    reportWithEvent(TRWEventImpression, nlohmann::json::object(), view);
}

void TWTrackwell::reportClickEventWithView(const std::shared_ptr<TWView>& view) {
    if (!view) {
        return;
    }
    reportWithEvent(TRWEventClick, nlohmann::json::object(), view);
}

void TWTrackwell::setNeedForceExpose(const std::shared_ptr<TWView>& view) {
    if (view) {
        view->clearExposureRecord();
    }
}

void TWTrackwell::viewDidStartExposure(const std::shared_ptr<TWView>& view) {
    std::shared_ptr<TRWJXReportComponent> component = this->component();
    if (view && component && component->jxReportListener() &&
        view->tk_elementExposureCallbackEnabled()) {
        component->jxReportListener()->trackwell(*this, view);
    }
}

void TWTrackwell::viewDidEndExposure(const std::shared_ptr<TWView>& view, int64_t elapsedTimeMs) {
    std::shared_ptr<TRWJXReportComponent> component = this->component();
    if (view && component && component->jxReportListener() &&
        view->tk_elementExposureCallbackEnabled()) {
        component->jxReportListener()->trackwell(*this, view, elapsedTimeMs);
    }
}

TRWReportEvent TWTrackwell::formatEvent(const std::string& eventId, const nlohmann::json& args,
                                        const std::shared_ptr<TWView>& view) const {
    TRWReportEvent event;
    event.eventId = eventId;
    event.rawParams = args.is_object() ? args : nlohmann::json::object();
    event.params = event.rawParams;
    event.view = view;
    event.eventAgingType = TRWReportEvent::agingTypeForEvent(eventId);
    if (view) {
        if (std::string elementId = view->tk_elementId(); !elementId.empty()) {
            event.params["jx_eid"] = elementId;
        }
        std::shared_ptr<TWView> page = view->tk_pageId().empty() ? view->tk_pageView() : view;
        if (page && !page->tk_pageId().empty()) {
            event.params["jx_pgid"] = page->tk_pageId();
        }
        if (nlohmann::json udf = view->elementParams(); !udf.empty()) {
            // Text that is not UTF-8 is replaced rather than refused: the event still goes out.
            event.params["udf_kv"] =
                udf.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        }
    }
    std::shared_ptr<TRWJXReportComponent> component = this->component();
    if (component && component->channel().provider) {
        addPublicParams(event.params, *component->channel().provider, eventId);
    }
    return event;
}

void TWTrackwell::log(int level, const std::string& text) const {
    std::shared_ptr<TRWJXReportComponent> component = this->component();
    if (component && component->configuration().logger) {
        component->configuration().logger->logLevel(level, text);
    }
}

void TWTrackwell::deliver(const Pending& pending) {
    std::shared_ptr<TRWJXReportComponent> component = this->component();
    TRWJXChannelReportDelegate* delegate = component ? component->channel().delegate : nullptr;
    if (!delegate) {
        log(kLogWarn, "event " + pending.eventId + " dropped: no channel report delegate");
        return;
    }
    delegate->jxReportEvent(formatEvent(pending.eventId, pending.args, pending.view));
}
