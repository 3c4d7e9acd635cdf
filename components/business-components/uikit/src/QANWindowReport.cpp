#include "KestromUIKit/QANWindowReport.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVariant>

#include "KestromReport/QANJXDataReport.h"
#include "KestromUIKit/QANViewReport.h"

namespace {

constexpr const char* kRecordName = "qan.report.window";
// Set on a button at the first hook that finds an action of its own on it; never cleared.
constexpr const char* kSavedActionProperty = "qan.report.savedAction";
constexpr const char* kElementIdProperty = "qan.report.elementId";

QANWindowReport::ClickReporter& clickReporter() {
    static QANWindowReport::ClickReporter reporter;
    return reporter;
}

// A button's clicked() receivers, through QObject's protected query.
struct ReceiverCount : QObject {
    static int of(const QAbstractButton* button) {
        return (button->*(&ReceiverCount::receivers))(SIGNAL(clicked(bool)));
    }
};

bool hasSavedAction(const QAbstractButton* button) {
    return button->property(kSavedActionProperty).toBool();
}

}  // namespace

QANWindowReport::QANWindowReport(QWidget* window) : QObject(window), window_(window) {
    setObjectName(QLatin1String(kRecordName));
}

QANWindowReport* QANWindowReport::of(QWidget* window) {
    if (!window) return nullptr;
    if (auto* existing = window->findChild<QANWindowReport*>(QLatin1String(kRecordName),
                                                             Qt::FindDirectChildrenOnly))
        return existing;
    return new QANWindowReport(window);
}

void QANWindowReport::setClickReporter(ClickReporter reporter) {
    clickReporter() = std::move(reporter);
}

void QANWindowReport::setWr_cardId(const std::string& cardId) {
    if (!cardId.empty()) cardId_ = cardId;
}
void QANWindowReport::setWr_closeElementId(const std::string& elementId) {
    if (!elementId.empty()) closeElementId_ = elementId;
}
void QANWindowReport::setWr_miniElementId(const std::string& elementId) {
    if (!elementId.empty()) miniElementId_ = elementId;
}
void QANWindowReport::setWr_zoomElementId(const std::string& elementId) {
    if (!elementId.empty()) zoomElementId_ = elementId;
}

void QANWindowReport::setStandardWindowButton(Button type, QAbstractButton* button) {
    buttons_[static_cast<int>(type)] = button;
}

QAbstractButton* QANWindowReport::standardWindowButton(Button type) const {
    return buttons_[static_cast<int>(type)];
}

void QANWindowReport::initOriginButtonReports() {
    setupTrackingForWindowButton(standardWindowButton(Button::Close), closeElementId_);
    setupTrackingForWindowButton(standardWindowButton(Button::Minimize), miniElementId_);
    setupTrackingForWindowButton(standardWindowButton(Button::Zoom), zoomElementId_);
}

void QANWindowReport::setupTrackingForWindowButton(QAbstractButton* button,
                                                   const std::string& elementId) {
    if (!button || elementId.empty()) return;
    if (!hasSavedAction(button) && ReceiverCount::of(button) > 0)
        button->setProperty(kSavedActionProperty, true);
    if (elementId != closeElementId_ && elementId != miniElementId_ && elementId != zoomElementId_)
        return;
    button->setProperty(kElementIdProperty, QString::fromStdString(elementId));
    // The button's report record installs a filter of its own; made now, not while a click is
    // being filtered, where a newly installed filter would see the same event again.
    QANViewReport::of(button);
    button->removeEventFilter(this);
    button->installEventFilter(this);
}

std::string QANWindowReport::elementIdOf(const QAbstractButton* button) const {
    return button->property(kElementIdProperty).toString().toStdString();
}

void QANWindowReport::reportClick(QAbstractButton* button, const std::string& elementId) {
    QWidget* pageView = pageView_ ? pageView_() : nullptr;
    const nlohmann::json extra = extraParams_ ? extraParams_() : nlohmann::json();
    const auto page = QANViewReport::find(pageView);
    if (!page) return;
    if (page->tk_pageId().empty() && page->tk_customPageId().value_or("").empty()) return;
    const auto record = QANViewReport::of(button);
    record->setTk_pageView(page);
    record->setTk_cardId(cardId_);
    record->setTk_elementId(elementId);
    record->tk_setElementParams()(extra);
    const bool immediately = elementId == closeElementId_;
    if (clickReporter())
        clickReporter()(record, immediately);
    else
        QANJXDataReporter().reportClickEventWithView(record, immediately);
}

void QANWindowReport::performWindowAction(const std::string& elementId) {
    if (!window_) return;
    if (elementId == closeElementId_) {
        window_->close();
    } else if (elementId == miniElementId_) {
        window_->showMinimized();
    } else if (elementId == zoomElementId_) {
        window_->isMaximized() ? window_->showNormal() : window_->showMaximized();
    }
}

void QANWindowReport::qan_mainWindowButtonClicked(QAbstractButton* button,
                                                  const std::string& elementId) {
    if (!button) return;
    reportClick(button, elementId);
    if (hasSavedAction(button))
        button->click();
    else
        performWindowAction(elementId);
}

bool QANWindowReport::eventFilter(QObject* watched, QEvent* event) {
    auto* button = qobject_cast<QAbstractButton*>(watched);
    if (!button || !button->isEnabled()) return false;
    bool clicked = false;
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        clicked = mouse->button() == Qt::LeftButton && button->isDown() &&
                  button->rect().contains(mouse->position().toPoint());
    } else if (event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        clicked = key->key() == Qt::Key_Space && !key->isAutoRepeat() && button->isDown();
    }
    if (!clicked) return false;
    const std::string elementId = elementIdOf(button);
    // Reported before the button handles the release, so the report precedes its action.
    reportClick(button, elementId);
    if (!hasSavedAction(button)) performWindowAction(elementId);
    return false;
}
