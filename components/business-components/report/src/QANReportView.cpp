#include "KestromReport/QANReportView.h"

std::optional<std::string> QANReportView::tk_cardId() const {
    std::lock_guard lock(mutex_);
    return cardId_;
}

void QANReportView::setTk_cardId(const std::string& cardId) {
    if (cardId.empty()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        cardId_ = cardId;
    }
    setTk_elementExposureCallbackEnabled(true);
}

std::optional<std::string> QANReportView::tk_customPageId() const {
    std::lock_guard lock(mutex_);
    return customPageId_;
}

void QANReportView::setTk_customPageId(const std::string& pageId) {
    std::lock_guard lock(mutex_);
    customPageId_ = pageId.empty() ? std::nullopt : std::optional<std::string>(pageId);
}

bool QANReportView::tk_reportImmediately() const {
    std::lock_guard lock(mutex_);
    return reportImmediately_;
}

void QANReportView::setTk_reportImmediately(bool immediately) {
    std::lock_guard lock(mutex_);
    reportImmediately_ = immediately;
}

QANReportView::ExposureBlock QANReportView::tk_elementExposureCallbackBlock() const {
    std::lock_guard lock(mutex_);
    return exposureBlock_;
}

void QANReportView::setTk_elementExposureCallbackBlock(ExposureBlock block) {
    const bool enable = static_cast<bool>(block);
    {
        std::lock_guard lock(mutex_);
        exposureBlock_ = std::move(block);
    }
    if (enable) {
        setTk_elementExposureCallbackEnabled(true);
    }
}
