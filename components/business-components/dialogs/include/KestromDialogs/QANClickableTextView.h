#pragma once
// A read-only text in which one link value calls the program instead of opening a URL; the
// pointer turns into a hand over links.
//
//   auto* view = new QANClickableTextView;
//   view->document()->setDocumentMargin(0);
//   QTextCursor(view->document()).insertFragment(
//       QANClickableTextView::createAlertAttributedStringWithPreText("详见", "帮助", "。",
//                                                                   "qanclickablelink://"));
//   view->setLinkString("qanclickablelink://");
//   view->setLinkClickHandler([] { ... });

#include <functional>
#include <optional>

#include <QString>
#include <QTextDocumentFragment>
#include <QTextEdit>

class QANClickableTextView : public QTextEdit {
    Q_OBJECT
  public:
    explicit QANClickableTextView(QWidget* parent = nullptr);

    // pre + link + suffix (a missing part counts as empty) in the 14-point system font and the
    // label colour; the first occurrence of a non-empty link text is a link to linkName in the
    // link colour.
    static QTextDocumentFragment createAlertAttributedStringWithPreText(
        const std::optional<QString>& preText, const std::optional<QString>& linkText,
        const std::optional<QString>& suffixText, const QString& linkName);

    const std::function<void()>& linkClickHandler() const { return linkClickHandler_; }
    void setLinkClickHandler(std::function<void()> handler) {
        linkClickHandler_ = std::move(handler);
    }
    const QString& linkString() const { return linkString_; }
    void setLinkString(const QString& link) { linkString_ = link; }

    // Fixes the view to `width` and to the laid-out text height for it, rounded up, plus 4.
    void fitToWidth(int width);

    // Whether the character under the point (view coordinates) carries a link.
    bool isPointInLinkArea(const QPoint& point) const;

    // A click on a link: the program's link runs the handler, any other is opened.
    void clickedOnLink(const QString& link);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    std::function<void()> linkClickHandler_;
    QString linkString_;
    QString pressedLink_;
};
