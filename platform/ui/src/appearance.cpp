#include "qan/ui/appearance.h"

#include <cctype>
#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>

#include "qan/process/run.h"

namespace qan::ui {
namespace {

struct AppearanceState {
    std::optional<Appearance> override;
    std::vector<std::string> command;
    std::optional<Appearance> last;
};

AppearanceState& state() {
    static AppearanceState s;
    return s;
}

const std::vector<std::string>& defaultCommand() {
    static const std::vector<std::string> argv{"gsettings", "get", "org.gnome.desktop.interface",
                                               "color-scheme"};
    return argv;
}

std::optional<Appearance> fromEnvironment() {
    const char* value = std::getenv("QAN_UI_APPEARANCE");
    if (!value) return std::nullopt;
    const std::string_view v(value);
    if (v == "dark") return Appearance::Dark;
    if (v == "light") return Appearance::Light;
    return std::nullopt;
}

Appearance fromCommand() {
    const auto& argv = state().command.empty() ? defaultCommand() : state().command;
    process::RunOptions options;
    options.out = process::Output::Capture;
    const auto result = process::run(argv, options);
    if (!result.launched || result.exitStatus != 0) return Appearance::Light;
    return appearanceFromColorScheme(result.out);
}

Appearance resolve() {
    if (state().override) return *state().override;
    if (auto env = fromEnvironment()) return *env;
    return fromCommand();
}

void announceIfChanged(Appearance now) {
    const auto before = state().last;
    state().last = now;
    if (before && *before != now) emit AppearanceNotifier::instance().appearanceChanged(now);
}

}  // namespace

Appearance appearanceFromColorScheme(std::string_view setting) {
    auto isTrimmed = [](char c) {
        return std::isspace(static_cast<unsigned char>(c)) || c == '\'' || c == '"';
    };
    while (!setting.empty() && isTrimmed(setting.front())) setting.remove_prefix(1);
    while (!setting.empty() && isTrimmed(setting.back())) setting.remove_suffix(1);
    return setting == "prefer-dark" ? Appearance::Dark : Appearance::Light;
}

Appearance currentAppearance() {
    if (!state().last) state().last = resolve();
    return *state().last;
}

void refreshAppearance() { announceIfChanged(resolve()); }

void setAppearanceOverride(std::optional<Appearance> appearance) {
    state().override = appearance;
    refreshAppearance();
}

void setColorSchemeCommand(std::vector<std::string> argv) {
    state().command = std::move(argv);
    refreshAppearance();
}

AppearanceNotifier::AppearanceNotifier() {
    if (auto* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool AppearanceNotifier::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() &&
        (event->type() == QEvent::ThemeChange || event->type() == QEvent::ApplicationPaletteChange))
        refreshAppearance();
    return false;
}

AppearanceNotifier& AppearanceNotifier::instance() {
    static auto* notifier = new AppearanceNotifier;
    return *notifier;
}

}  // namespace qan::ui
