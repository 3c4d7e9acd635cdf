#include "qan/ui/rounded_panel.h"

#include <gtest/gtest.h>

#include "qan/ui/colors.h"
#include "qan/ui/testing/harness.h"

namespace {
using qan::ui::testing::pixelNear;
using qan::ui::testing::render;

TEST(RoundedPanel, PaintsItsColourInsideAndNothingInTheCorners) {
    QWidget host;
    host.resize(100, 60);
    auto* panel = new qan::ui::RoundedPanel(&host);
    panel->setGeometry(0, 0, 100, 60);
    panel->setBackground(QColor(255, 0, 0));
    panel->setCornerRadius(12);
    const QImage image = render(panel);
    EXPECT_TRUE(pixelNear(image, {50, 30}, QColor(255, 0, 0), 2));
    EXPECT_EQ(qan::ui::testing::pixelAt(image, {0, 0}).alpha(), 0);
    EXPECT_EQ(qan::ui::testing::pixelAt(image, {99, 59}).alpha(), 0);
}

TEST(RoundedPanel, MaterialFollowsTheAppearance) {
    using qan::ui::Appearance;
    qan::ui::setAppearanceOverride(Appearance::Light);
    qan::ui::RoundedPanel panel;
    panel.setMaterial(qan::ui::Material::Popover);
    EXPECT_EQ(panel.background(),
              qan::ui::materialColor(qan::ui::Material::Popover, Appearance::Light));
    qan::ui::setAppearanceOverride(Appearance::Dark);
    EXPECT_EQ(panel.background(),
              qan::ui::materialColor(qan::ui::Material::Popover, Appearance::Dark));
    panel.setBackground(Qt::blue);  // a fixed colour ends the material
    qan::ui::setAppearanceOverride(Appearance::Light);
    EXPECT_EQ(panel.background(), QColor(Qt::blue));
    EXPECT_FALSE(panel.material());
    qan::ui::setAppearanceOverride(std::nullopt);
}

}  // namespace
