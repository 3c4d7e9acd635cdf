#include "QtStoreAlerts.h"

#include <QApplication>
#include <QIcon>

#include "StorvaneCore/QANMainBundle.h"
#include "qan/ui/alert.h"

int runQtStoreAlert(const StoreAlerts::Request& request) {
    qan::ui::Alert alert;
    switch (request.style) {
        case StoreAlerts::Style::Warning:
            alert.setAlertStyle(qan::ui::Alert::Warning);
            break;
        case StoreAlerts::Style::Informational:
            alert.setAlertStyle(qan::ui::Alert::Informational);
            break;
        case StoreAlerts::Style::Critical:
            alert.setAlertStyle(qan::ui::Alert::Critical);
            break;
    }
    if (request.kind == StoreAlerts::Kind::Notification) {
        const auto icon = QANMainBundle::main().resourcesPath() / "AppIcon.png";
        alert.setWindowIcon(QIcon(QString::fromStdString(icon.string())));
    }
    alert.setMessageText(QString::fromStdString(request.message));
    alert.setInformativeText(QString::fromStdString(request.informativeText));
    for (const std::string& title : request.buttons) alert.addButton(QString::fromStdString(title));
    const int response = alert.runModal();
    return response >= qan::ui::Alert::FirstButton ? response - qan::ui::Alert::FirstButton
                                                   : static_cast<int>(request.buttons.size()) - 1;
}
