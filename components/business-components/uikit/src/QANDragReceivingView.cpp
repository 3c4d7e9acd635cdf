#include "KestromUIKit/QANDragReceivingView.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QUrl>

namespace {

QANDraggingInfo infoOf(const QDropEvent* event, QWidget* destination) {
    return {event->mimeData(), event->position(), event->possibleActions(), destination};
}

// Answers a drag event with the delegate's operation: "no operation" refuses it.
void answer(QDropEvent* event, Qt::DropAction action) {
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

}  // namespace

QANDragReceivingView::QANDragReceivingView(QWidget* parent) : QWidget(parent) {
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

bool QANDragReceivingView::acceptsData(const QMimeData* data) {
    if (!data) return false;
    // QMimeData::hasText() is also true for any URL list; only a real plain string counts.
    if (data->hasFormat(QStringLiteral("text/plain"))) return true;
    if (!data->hasUrls()) return false;
    const auto urls = data->urls();
    return !urls.isEmpty() &&
           std::all_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

Qt::DropAction QANDragReceivingView::draggingEntered(const QANDraggingInfo& info) {
    const auto delegate = delegate_.lock();
    return delegate && delegate->draggingEntered ? delegate->draggingEntered(info)
                                                 : Qt::IgnoreAction;
}

Qt::DropAction QANDragReceivingView::draggingUpdated(const QANDraggingInfo& info) {
    const auto delegate = delegate_.lock();
    return delegate && delegate->draggingUpdated ? delegate->draggingUpdated(info)
                                                 : Qt::IgnoreAction;
}

bool QANDragReceivingView::performDragOperation(const QANDraggingInfo& info) {
    const auto delegate = delegate_.lock();
    return delegate && delegate->performDragOperation ? delegate->performDragOperation(info)
                                                      : false;
}

void QANDragReceivingView::draggingExited(const QANDraggingInfo& info) {
    const auto delegate = delegate_.lock();
    if (delegate && delegate->draggingExited) delegate->draggingExited(info);
}

void QANDragReceivingView::answerDrag(
    QDropEvent* event, Qt::DropAction (QANDragReceivingView::*operation)(const QANDraggingInfo&)) {
    if (!acceptsData(event->mimeData())) {
        event->ignore();
        return;
    }
    lastInfo_ = infoOf(event, this);
    answer(event, (this->*operation)(lastInfo_));
}

void QANDragReceivingView::dragEnterEvent(QDragEnterEvent* event) {
    answerDrag(event, &QANDragReceivingView::draggingEntered);
}

void QANDragReceivingView::dragMoveEvent(QDragMoveEvent* event) {
    answerDrag(event, &QANDragReceivingView::draggingUpdated);
}

void QANDragReceivingView::dropEvent(QDropEvent* event) {
    if (!acceptsData(event->mimeData())) {
        event->ignore();
        return;
    }
    lastInfo_ = infoOf(event, this);
    if (performDragOperation(lastInfo_)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
    lastInfo_ = {};
}

void QANDragReceivingView::dragLeaveEvent(QDragLeaveEvent* event) {
    // Qt's leave event carries no data: the exit reports the drag last seen.
    QANDraggingInfo info = lastInfo_;
    info.destination = this;
    lastInfo_ = {};
    draggingExited(info);
    event->accept();
}
