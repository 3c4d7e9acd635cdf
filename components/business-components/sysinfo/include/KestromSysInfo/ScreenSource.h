#pragma once
// Where screens and the program's windows are found: the display server for screens, the
// program's own window toolkit for windows.
//
//   class QtWindows : public WindowScreenProvider { ... };   // in a program with windows
//   QANPeripheralInfoHelper::sharedInstance().setWindowScreenProvider(
//       std::make_shared<QtWindows>());

#include <memory>
#include <optional>
#include <vector>

// One attached screen as the display server describes it.
struct ScreenDescription {
    double frameWidth = 0;   // points
    double frameHeight = 0;  // points
    double scaleFactor = 1;  // pixels per point
    // Physical size in millimetres; 0 when the display does not report it.
    double widthMillimetres = 0;
    double heightMillimetres = 0;
};

class ScreenSource {
  public:
    virtual ~ScreenSource() = default;
    // The screen that holds the desktop's primary output; nothing without a display.
    virtual std::optional<ScreenDescription> mainScreen() = 0;
    // Every attached screen, the main one first.
    virtual std::vector<ScreenDescription> screens() = 0;
};

// The screens of the X server named by $DISPLAY (RandR monitors, else the root screens);
// none when no server can be reached.
std::shared_ptr<ScreenSource> makeDisplayScreenSource();

class WindowScreenProvider {
  public:
    virtual ~WindowScreenProvider() = default;
    // The screen of the program's key window, main window, and of its first visible window.
    virtual std::optional<ScreenDescription> keyWindowScreen() = 0;
    virtual std::optional<ScreenDescription> mainWindowScreen() = 0;
    virtual std::optional<ScreenDescription> firstVisibleWindowScreen() = 0;
};
