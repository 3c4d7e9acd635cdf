#include "KestromUIKit/QANDragReceivingView.h"

#include <memory>
#include <vector>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

std::unique_ptr<QMimeData> textData() {
    auto data = std::make_unique<QMimeData>();
    data->setText(QStringLiteral("hello"));
    return data;
}
std::unique_ptr<QMimeData> fileData() {
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/app.apk"))});
    return data;
}
std::unique_ptr<QMimeData> otherData() {
    auto data = std::make_unique<QMimeData>();
    data->setData(QStringLiteral("image/png"), QByteArray("png"));
    data->setUrls({QUrl(QStringLiteral("https://example.com/a.apk"))});
    return data;
}

struct Calls {
    std::vector<std::string> seen;
};

std::shared_ptr<QANDragDelegate> fullDelegate(Calls& calls, bool performs) {
    auto delegate = std::make_shared<QANDragDelegate>();
    delegate->draggingEntered = [&calls](const QANDraggingInfo&) {
        calls.seen.push_back("entered");
        return Qt::CopyAction;
    };
    delegate->draggingUpdated = [&calls](const QANDraggingInfo&) {
        calls.seen.push_back("updated");
        return Qt::CopyAction;
    };
    delegate->performDragOperation = [&calls, performs](const QANDraggingInfo& info) {
        calls.seen.push_back(info.data && info.data->hasUrls() ? "perform:file" : "perform:text");
        return performs;
    };
    delegate->draggingExited = [&calls](const QANDraggingInfo&) { calls.seen.push_back("exited"); };
    return delegate;
}

struct DragResult {
    bool enterAccepted;
    bool dropAccepted;
};

DragResult dragAndDrop(QANDragReceivingView& view, const QMimeData* data) {
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QDropEvent drop(QPointF(12, 12), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &drop);
    return {enter.isAccepted(), drop.isAccepted()};
}

TEST(QANDragReceivingView, RegisteredTypesReachTheDelegate) {
    struct Case {
        const char* what;
        std::unique_ptr<QMimeData> (*make)();
        bool performs;
        DragResult expected;
        std::vector<std::string> calls;
    } const cases[] = {
        {"text accepted", textData, true, {true, true}, {"entered", "updated", "perform:text"}},
        {"file refused by delegate",
         fileData,
         false,
         {true, false},
         {"entered", "updated", "perform:file"}},
        {"other types never reach it", otherData, true, {false, false}, {}},
    };
    for (const auto& c : cases) {
        QANDragReceivingView view;
        Calls calls;
        auto delegate = fullDelegate(calls, c.performs);
        view.setDragDelegate(delegate);
        const auto data = c.make();
        const DragResult result = dragAndDrop(view, data.get());
        EXPECT_EQ(result.enterAccepted, c.expected.enterAccepted) << c.what;
        EXPECT_EQ(result.dropAccepted, c.expected.dropAccepted) << c.what;
        EXPECT_EQ(calls.seen, c.calls) << c.what;
    }
}

TEST(QANDragReceivingView, DropIsRefusedWithoutADelegateOrOperation) {
    QANDragReceivingView view;
    EXPECT_TRUE(view.acceptDrops());
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
    const auto data = textData();
    {
        auto gone = std::make_shared<QANDragDelegate>();
        gone->performDragOperation = [](const QANDraggingInfo&) { return true; };
        view.setDragDelegate(gone);
    }  // the delegate has gone away
    EXPECT_FALSE(view.dragDelegate());
    const DragResult withoutDelegate = dragAndDrop(view, data.get());
    EXPECT_FALSE(withoutDelegate.enterAccepted);
    EXPECT_FALSE(withoutDelegate.dropAccepted);

    auto partial = std::make_shared<QANDragDelegate>();  // implements nothing
    view.setDragDelegate(partial);
    const QANDraggingInfo info{data.get(), {}, Qt::CopyAction, &view};
    EXPECT_EQ(view.draggingEntered(info), Qt::IgnoreAction);
    EXPECT_EQ(view.draggingUpdated(info), Qt::IgnoreAction);
    EXPECT_FALSE(view.performDragOperation(info));
    view.draggingExited(info);  // nothing happens
}

TEST(QANDragReceivingView, LeavingReportsTheLastDrag) {
    QANDragReceivingView view;
    Calls calls;
    auto delegate = fullDelegate(calls, true);
    view.setDragDelegate(delegate);
    const auto data = fileData();
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&view, &leave);
    EXPECT_EQ(calls.seen, (std::vector<std::string>{"entered", "exited"}));
}

}  // namespace
