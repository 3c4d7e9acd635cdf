#pragma once
// A transient panel shown next to an anchor widget, closed by a click outside it or Escape.
//
//   auto* pop = new qan::ui::Popover(content);         // takes ownership of content
//   pop->showRelativeTo(button, qan::ui::Popover::Edge::Bottom);
//   QObject::connect(pop, &qan::ui::Popover::closed, ...);

#include <QPointer>
#include <QWidget>

#include "qan/ui/rounded_panel.h"

namespace qan::ui {

class Popover : public QWidget {
    Q_OBJECT
  public:
    enum class Edge { Top, Bottom, Left, Right };

    // Reparents `content` into the popover; the popover deletes itself when closed.
    explicit Popover(QWidget* content, QWidget* parent = nullptr);

    void setCornerRadius(double radius);
    // Distance between anchor and popover.
    void setSpacing(int spacing) { spacing_ = spacing; }

    // Places the popover on `edge` of the anchor, centred along it, flipped to the opposite
    // edge when it would leave the anchor's screen, and shows it.
    void showRelativeTo(QWidget* anchor, Edge edge);
    // Where showRelativeTo() would place the popover's top-left corner, in global coordinates.
    QPoint placementFor(const QRect& anchorGlobal, Edge edge, const QRect& screen) const;

    QWidget* content() const { return content_; }

  signals:
    void closed();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    RoundedPanel* panel_;
    QWidget* content_;
    int spacing_ = 6;
};

}  // namespace qan::ui
