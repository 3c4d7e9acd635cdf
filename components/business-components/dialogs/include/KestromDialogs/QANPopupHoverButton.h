#pragma once
// A borderless button whose background changes while the pointer is over it.
//
//   auto* button = new QANPopupHoverButton("确认");
//   button->setNormalBackgroundColor(QColor(0, 128, 255));
//   button->setHoverBackgroundColor(QColor(57, 156, 255));

#include <optional>

#include <QColor>
#include <QPushButton>

class QANPopupHoverButton : public QPushButton {
    Q_OBJECT
  public:
    explicit QANPopupHoverButton(const QString& title, QWidget* parent = nullptr);

    // A missing colour leaves the background as it is at the matching moment.
    const std::optional<QColor>& normalBackgroundColor() const { return normal_; }
    void setNormalBackgroundColor(std::optional<QColor> color) { normal_ = std::move(color); }
    const std::optional<QColor>& hoverBackgroundColor() const { return hover_; }
    void setHoverBackgroundColor(std::optional<QColor> color) { hover_ = std::move(color); }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    std::optional<QColor> normal_;
    std::optional<QColor> hover_;
};
