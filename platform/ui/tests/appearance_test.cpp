#include "qan/ui/appearance.h"

#include <fstream>
#include <optional>

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace {
using qan::ui::Appearance;

TEST(Appearance, ColorSchemeSettingIsRead) {
    struct Case {
        const char* setting;
        Appearance expected;
    } const cases[] = {
        {"'prefer-dark'\n", Appearance::Dark},
        {"prefer-dark", Appearance::Dark},
        {"'prefer-light'\n", Appearance::Light},
        {"'default'", Appearance::Light},
        {"", Appearance::Light},
        {"garbage", Appearance::Light},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qan::ui::appearanceFromColorScheme(c.setting), c.expected) << c.setting;
}

class AppearanceSources : public ::testing::Test {
  protected:
    void TearDown() override {
        qunsetenv("QAN_UI_APPEARANCE");
        qan::ui::setAppearanceOverride(std::nullopt);
        qan::ui::setColorSchemeCommand({});
    }
    qan::testsupport::TestRoot root_;
};

TEST_F(AppearanceSources, CommandEnvironmentAndOverrideInThatOrderOfStrength) {
    qunsetenv("QAN_UI_APPEARANCE");
    qan::ui::setColorSchemeCommand({"/bin/echo", "'prefer-dark'"});
    EXPECT_EQ(qan::ui::currentAppearance(), Appearance::Dark);

    qputenv("QAN_UI_APPEARANCE", "light");
    qan::ui::refreshAppearance();
    EXPECT_EQ(qan::ui::currentAppearance(), Appearance::Light);

    qan::ui::setAppearanceOverride(Appearance::Dark);
    EXPECT_EQ(qan::ui::currentAppearance(), Appearance::Dark);
}

TEST_F(AppearanceSources, MissingOrFailingCommandMeansLight) {
    qunsetenv("QAN_UI_APPEARANCE");
    for (auto argv : {std::vector<std::string>{"/nonexistent/gsettings"},
                      std::vector<std::string>{"/bin/false"}}) {
        qan::ui::setColorSchemeCommand(argv);
        EXPECT_EQ(qan::ui::currentAppearance(), Appearance::Light) << argv[0];
    }
}

TEST_F(AppearanceSources, ChangeIsAnnouncedOncePerChange) {
    qan::ui::setAppearanceOverride(Appearance::Light);
    std::vector<Appearance> seen;
    auto connection = QObject::connect(&qan::ui::AppearanceNotifier::instance(),
                                       &qan::ui::AppearanceNotifier::appearanceChanged,
                                       [&](Appearance a) { seen.push_back(a); });
    qan::ui::setAppearanceOverride(Appearance::Dark);
    qan::ui::setAppearanceOverride(Appearance::Dark);
    qan::ui::setAppearanceOverride(Appearance::Light);
    QObject::disconnect(connection);
    EXPECT_EQ(seen, (std::vector<Appearance>{Appearance::Dark, Appearance::Light}));
}

TEST_F(AppearanceSources, DesktopThemeChangeRereadsTheSetting) {
    qunsetenv("QAN_UI_APPEARANCE");
    const auto setting = root_.path() / "color-scheme";
    std::ofstream(setting) << "'default'\n";
    qan::ui::setColorSchemeCommand({"/bin/cat", setting.string()});
    ASSERT_EQ(qan::ui::currentAppearance(), Appearance::Light);
    std::vector<Appearance> seen;
    auto connection = QObject::connect(&qan::ui::AppearanceNotifier::instance(),
                                       &qan::ui::AppearanceNotifier::appearanceChanged,
                                       [&](Appearance a) { seen.push_back(a); });
    std::ofstream(setting) << "'prefer-dark'\n";  // the desktop switches
    QEvent themeChange(QEvent::ThemeChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &themeChange);
    QObject::disconnect(connection);
    EXPECT_EQ(seen, std::vector<Appearance>{Appearance::Dark});
    EXPECT_EQ(qan::ui::currentAppearance(), Appearance::Dark);
}

}  // namespace
