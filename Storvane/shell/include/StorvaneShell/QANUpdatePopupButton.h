#pragma once
// The update popup's flat button: a rounded background that changes while the pointer is
// over it, and a centred title.
//
//   auto* button = new QANUpdatePopupButton("立即升级", parent);
//   button->setNormalBackgroundColor(accent);
//   button->setHoverBackgroundColor(accentAt85Percent);

#include <QAbstractButton>
#include <QColor>

class QANUpdatePopupButton : public QAbstractButton {
    Q_OBJECT
  public:
    static constexpr double kTitleSize = 13;

    explicit QANUpdatePopupButton(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setTitleColor(const QColor& color);
    void setNormalBackgroundColor(const QColor& color);
    void setHoverBackgroundColor(const QColor& color);
    void setCornerRadius(double radius);

    QColor currentBackgroundColor() const { return hovered_ ? hover_ : normal_; }
    bool isHovered() const { return hovered_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    QColor titleColor_ = Qt::white;
    QColor normal_ = Qt::transparent;
    QColor hover_ = Qt::transparent;
    double radius_ = 0;
    bool hovered_ = false;
};
