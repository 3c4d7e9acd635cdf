#pragma once
// A drop target for plain strings and file URLs that hands every drag to a delegate.
//
//   auto delegate = std::make_shared<QANDragDelegate>();
//   delegate->performDragOperation = [](const QANDraggingInfo& info) { return install(info); };
//   dropArea->setDragDelegate(delegate);      // held weakly: keep `delegate` alive
//
// An operation the delegate does not implement (an empty function), or a delegate that has
// gone away, answers "no operation" (entering, updating), false (performing) or nothing
// (exiting). Drags of other types never reach the delegate.

#include <functional>
#include <memory>

#include <QMimeData>
#include <QPointF>
#include <QWidget>

struct QANDraggingInfo {
    const QMimeData* data = nullptr;
    QPointF position;  // in the view's coordinates
    Qt::DropActions possibleActions;
    QWidget* destination = nullptr;
};

struct QANDragDelegate {
    std::function<Qt::DropAction(const QANDraggingInfo&)> draggingEntered;
    std::function<Qt::DropAction(const QANDraggingInfo&)> draggingUpdated;
    std::function<bool(const QANDraggingInfo&)> performDragOperation;
    std::function<void(const QANDraggingInfo&)> draggingExited;
};

class QANDragReceivingView : public QWidget {
    Q_OBJECT
  public:
    explicit QANDragReceivingView(QWidget* parent = nullptr);

    std::shared_ptr<QANDragDelegate> dragDelegate() const { return delegate_.lock(); }
    void setDragDelegate(const std::weak_ptr<QANDragDelegate>& delegate) { delegate_ = delegate; }

    // True for plain strings and file URLs, the two registered types.
    static bool acceptsData(const QMimeData* data);

    // The four operations, as the drag events call them; public for callers that forward
    // drags from elsewhere.
    Qt::DropAction draggingEntered(const QANDraggingInfo& info);
    Qt::DropAction draggingUpdated(const QANDraggingInfo& info);
    bool performDragOperation(const QANDraggingInfo& info);
    void draggingExited(const QANDraggingInfo& info);

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

  private:
    void answerDrag(QDropEvent* event,
                    Qt::DropAction (QANDragReceivingView::*operation)(const QANDraggingInfo&));

    std::weak_ptr<QANDragDelegate> delegate_;
    QANDraggingInfo lastInfo_;
};
