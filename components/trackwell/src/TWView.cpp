#include "Trackwell/TWView.h"

std::string TWView::tk_pageId() const {
    std::lock_guard lock(mutex_);
    return pageId_;
}

void TWView::setTk_pageId(const std::string& pageId) {
    std::lock_guard lock(mutex_);
    pageId_ = pageId;
}

std::string TWView::tk_elementId() const {
    std::lock_guard lock(mutex_);
    return elementId_;
}

void TWView::setTk_elementId(const std::string& elementId) {
    std::lock_guard lock(mutex_);
    elementId_ = elementId;
}

std::shared_ptr<TWView> TWView::tk_pageView() const {
    std::lock_guard lock(mutex_);
    return pageView_.lock();
}

void TWView::setTk_pageView(const std::weak_ptr<TWView>& pageView) {
    std::lock_guard lock(mutex_);
    pageView_ = pageView;
}

std::function<nlohmann::json(const nlohmann::json&)> TWView::tk_setElementParams() {
    return [this](const nlohmann::json& params) {
        std::lock_guard lock(mutex_);
        if (params.is_object()) {
            elementParams_.update(params);
        }
        return elementParams_;
    };
}

nlohmann::json TWView::elementParams() const {
    std::lock_guard lock(mutex_);
    return elementParams_;
}

bool TWView::tk_elementExposureCallbackEnabled() const {
    std::lock_guard lock(mutex_);
    return exposureCallbackEnabled_;
}

void TWView::setTk_elementExposureCallbackEnabled(bool enabled) {
    std::lock_guard lock(mutex_);
    exposureCallbackEnabled_ = enabled;
}

std::optional<int64_t> TWView::lastExposureTime() const {
    std::lock_guard lock(mutex_);
    return lastExposure_;
}

void TWView::recordExposure(int64_t atMilliseconds) {
    std::lock_guard lock(mutex_);
    lastExposure_ = atMilliseconds;
}

void TWView::clearExposureRecord() {
    std::lock_guard lock(mutex_);
    lastExposure_.reset();
}
