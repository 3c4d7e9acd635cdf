#include "KestromUIKit/QANViewReport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include "Trackwell/TWTrackwell.h"

namespace {

constexpr const char* kHolderName = "qan.report.view";

// Owns a widget's record, so it lives as long as the widget.
class ReportHolder : public QObject {
  public:
    ReportHolder(QWidget* view, std::shared_ptr<QANViewReport> record)
        : QObject(view), record(std::move(record)) {
        setObjectName(QLatin1String(kHolderName));
    }

    std::shared_ptr<QANViewReport> record;
};

// Watches the whole application for widgets that join a window: a widget that gets a parent,
// or a top-level widget shown for the first time, joins with every widget under it.
class WindowJoinWatcher : public QObject {
  public:
    static void ensureInstalled() {
        static QPointer<WindowJoinWatcher> watcher;  // ends with the application
        if (watcher || !qApp) return;
        watcher = new WindowJoinWatcher;
        watcher->setParent(qApp);
        qApp->installEventFilter(watcher);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (type != QEvent::ParentChange && type != QEvent::Show) return false;
        auto* view = qobject_cast<QWidget*>(watched);
        if (!view) return false;
        if (type == QEvent::ParentChange && !view->parentWidget()) return false;
        if (type == QEvent::Show) {
            if (!view->isWindow() || view->property(kShownProperty).toBool()) return false;
            view->setProperty(kShownProperty, true);
        }
        for (auto* holder : view->findChildren<ReportHolder*>(QLatin1String(kHolderName))) {
            if (auto record = holder->record) record->viewDidMoveToWindow();
        }
        return false;
    }

  private:
    static constexpr const char* kShownProperty = "qan.report.shownAsWindow";
};

ReportHolder* holderOf(const QWidget* view) {
    if (!view) return nullptr;
    return view->findChild<ReportHolder*>(QLatin1String(kHolderName), Qt::FindDirectChildrenOnly);
}

bool nonEmpty(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

QANViewReport::QANViewReport(QWidget* view) : view_(view) {}

std::shared_ptr<QANViewReport> QANViewReport::of(QWidget* view) {
    if (!view) return nullptr;
    if (auto* holder = holderOf(view)) return holder->record;
    WindowJoinWatcher::ensureInstalled();
    auto record = std::make_shared<QANViewReport>(view);
    new ReportHolder(view, record);
    return record;
}

std::shared_ptr<QANViewReport> QANViewReport::find(const QWidget* view) {
    auto* holder = holderOf(view);
    return holder ? holder->record : nullptr;
}

void QANViewReport::setTk_elementId(const std::string& elementId) {
    if (!elementId.empty()) cachedElementId_ = elementId;
    QANReportView::setTk_elementId(elementId);
}

void QANViewReport::setTk_pageId(const std::string& pageId) {
    if (!pageId.empty()) cachedPageId_ = pageId;
    QANReportView::setTk_pageId(pageId);
}

void QANViewReport::viewDidMoveToWindow() {
    if (!view_) return;
    if (cachedElementId_) QANReportView::setTk_elementId(*cachedElementId_);
    collect();
    if (cachedPageId_) QANReportView::setTk_pageId(*cachedPageId_);
    if (didMoveToWindow_) didMoveToWindow_(view_);
}

void QANViewReport::collect() {
    collectCardId();
    collectPageId();
}

void QANViewReport::collectCardId() {
    if (!cachedElementId_ || !view_) return;
    for (QWidget* ancestor = view_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const auto record = find(ancestor);
        if (!record || !nonEmpty(record->tk_cardId())) continue;
        if (!nonEmpty(tk_cardId())) setTk_cardId(*record->tk_cardId());
        return;
    }
}

void QANViewReport::collectPageId() {
    if (!nonEmpty(tk_cardId()) || !view_) return;
    for (QWidget* ancestor = view_->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const auto record = find(ancestor);
        if (!record) continue;
        std::string page = record->tk_pageId();
        if (page.empty()) page = record->tk_customPageId().value_or("");
        if (page.empty()) continue;
        setTk_customPageId(page);
        return;
    }
}

nlohmann::json QANViewReport::reportSourceContext() {
    collect();
    std::string page = tk_customPageId().value_or("");
    if (page.empty()) {
        if (const auto pageView = tk_pageView()) {
            page = pageView->tk_pageId();
            if (page.empty()) {
                if (const auto reportView = std::dynamic_pointer_cast<QANReportView>(pageView))
                    page = reportView->tk_customPageId().value_or("");
            }
        }
    }
    nlohmann::json context = nlohmann::json::object();
    if (!page.empty()) context["pgid"] = page;
    if (const auto card = tk_cardId(); nonEmpty(card)) context["card_id"] = *card;
    if (const auto element = tk_elementId(); !element.empty()) context["eid"] = element;
    return context;
}

void QANViewReport::resetExposure() {
    TWTrackwell::sharedInstance().setNeedForceExpose(shared_from_this());
}
