#pragma once
// Light or dark: the desktop's colour-scheme setting, read through a replaceable command.
//
//   if (qan::ui::currentAppearance() == qan::ui::Appearance::Dark) ...
//   QObject::connect(&qan::ui::AppearanceNotifier::instance(),
//                    &qan::ui::AppearanceNotifier::appearanceChanged, view, &View::restyle);
//
// Order of sources: an override set in-process (setAppearanceOverride), the environment
// variable "QAN_UI_APPEARANCE" ("dark" or "light"), then the colour-scheme command (by default
// `gsettings get org.gnome.desktop.interface color-scheme`; "prefer-dark" means dark). A
// command that cannot run or answers something else means light. Main thread only.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>

namespace qan::ui {

enum class Appearance { Light, Dark };

Appearance currentAppearance();

// Reads the colour-scheme setting again and announces a change.
void refreshAppearance();

// Forces an appearance (tests, a settings switch); nullopt returns to the desktop's setting.
void setAppearanceOverride(std::optional<Appearance> appearance);

// The command asked for the colour scheme; an empty vector restores the default.
void setColorSchemeCommand(std::vector<std::string> argv);

// "'prefer-dark'" (with or without quotes and white space) → Dark; everything else → Light.
Appearance appearanceFromColorScheme(std::string_view setting);

// Announces changes. While a QCoreApplication exists it also reads the setting again whenever
// the desktop's theme or palette changes (Qt's ThemeChange and ApplicationPaletteChange).
class AppearanceNotifier : public QObject {
    Q_OBJECT
  public:
    static AppearanceNotifier& instance();

  signals:
    void appearanceChanged(qan::ui::Appearance appearance);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    AppearanceNotifier();
};

}  // namespace qan::ui
