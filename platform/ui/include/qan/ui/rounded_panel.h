#pragma once
// A plain widget that paints a rounded, optionally bordered, background, and clips its
// children's painting to nothing outside it. Stands in for a layer-backed view with a
// background colour and corner radius, and (with a material) for a blurred translucent view.
//
//   auto* box = new qan::ui::RoundedPanel(parent);
//   box->setBackground(qan::ui::rgba(0, 0, 0, 0.8));
//   box->setCornerRadius(8);

#include <optional>

#include <QColor>
#include <QWidget>

#include "qan/ui/appearance.h"

namespace qan::ui {

// Translucent materials; Linux has no behind-window blur, so each is a tinted fill.
enum class Material { Popover, HUDWindow, Sheet, WindowBackground };
QColor materialColor(Material material, Appearance appearance);

class RoundedPanel : public QWidget {
    Q_OBJECT
  public:
    explicit RoundedPanel(QWidget* parent = nullptr);

    void setBackground(const QColor& color);
    QColor background() const { return background_; }
    // A material follows the appearance; setBackground() replaces it.
    void setMaterial(Material material);
    std::optional<Material> material() const { return material_; }
    void setCornerRadius(double radius);
    double cornerRadius() const { return radius_; }
    void setBorder(const QColor& color, double width);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void updateMask();

    QColor background_ = Qt::transparent;
    std::optional<Material> material_;
    double radius_ = 0;
    QColor borderColor_ = Qt::transparent;
    double borderWidth_ = 0;
};

}  // namespace qan::ui
