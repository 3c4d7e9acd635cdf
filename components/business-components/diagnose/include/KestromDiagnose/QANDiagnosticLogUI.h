#pragma once
// What the diagnostic log shows the user: the floating progress panel, the summary prompt and
// the result alerts. The windowed programs fill it in; every call comes on the main thread.

#include <functional>
#include <optional>
#include <string>

class QANDiagnosticLogUI {
  public:
    virtual ~QANDiagnosticLogUI() = default;

    // A floating panel titled `title` with a determinate bar from 0 to 1 at 0 and a label.
    virtual void showProgressPanel(const std::string& title, const std::string& label) = 0;
    virtual void updateProgressPanel(double value, const std::string& label) = 0;
    virtual void closeProgressPanel() = 0;

    // An informational alert with a text field; `done` gets the field's text when the user
    // chose `sendTitle`, std::nullopt when `cancelTitle`.
    virtual void promptSummary(const std::string& message, const std::string& placeholder,
                               const std::string& sendTitle, const std::string& cancelTitle,
                               std::function<void(const std::optional<std::string>&)> done) = 0;

    // A critical alert that does not block (`QANAlert` showNoBlockAlert).
    virtual void showNoBlockAlert(const std::string& title, const std::string& message) = 0;
    // A plain alert (`QANAlert` showAlert); `message` may be empty.
    virtual void showAlert(const std::string& title, const std::string& message) = 0;
};
