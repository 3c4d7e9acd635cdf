#include "KestromDialogs/QANAlert.h"

#include <mutex>
#include <utility>

#include <QApplication>
#include <QPushButton>

#include "DialogsLog.h"
#include "GuiThread.h"
#include "KestromDialogs/QANAlertRunException.h"
#include "qan/ui/alert.h"

namespace {

using kestrom::dialogs::mainWindow;
using kestrom::dialogs::onBackground;
using kestrom::dialogs::onGuiThread;
using kestrom::dialogs::onGuiThreadAndWait;

const QString kOk = QStringLiteral("确定");
const QString kCancel = QStringLiteral("取消");

std::mutex gRunMutex;
QANAlert::ModalRun gRun;

QANAlert::ModalRun currentRun() {
    std::lock_guard lock(gRunMutex);
    if (gRun) {
        return gRun;
    }
    return [](qan::ui::Alert& alert) { return alert.runModal(); };
}

qan::ui::Alert::Style styleOf(int style) {
    switch (style) {
        case QANAlertStyleInformational:
            return qan::ui::Alert::Informational;
        case QANAlertStyleCritical:
            return qan::ui::Alert::Critical;
        default:
            return qan::ui::Alert::Warning;
    }
}

QByteArray utf8(const QANAlert::Text& text) { return text ? text->toUtf8() : QByteArray(); }
const char* orNull(const QANAlert::Text& text, const QByteArray& bytes) {
    return text ? bytes.constData() : nullptr;
}

void logUserSelected(bool confirmed) {
    DIALOGS_INFO("showConfirmAlert: userSelected=%@", confirmed ? "YES" : "NO");
}

void logConfirmShown(const QANAlert::Text& title, const QANAlert::Text& message) {
    const QByteArray t = utf8(title);
    const QByteArray m = utf8(message);
    DIALOGS_INFO("showConfirmAlert: title=%@, message=%@", orNull(title, t), orNull(message, m));
}

std::unique_ptr<qan::ui::Alert> confirmAlert(int style, const QANAlert::Text& title,
                                             const QANAlert::Text& message,
                                             const QANAlert::Text& confirmTitle,
                                             const QANAlert::Text& cancelTitle) {
    return QANAlert::getBaiscAlert(style, title, message, confirmTitle.value_or(kOk),
                                   cancelTitle.value_or(kCancel));
}

bool runConfirm(int style, const QANAlert::Text& title, const QANAlert::Text& message,
                const QANAlert::Text& confirmTitle, const QANAlert::Text& cancelTitle) {
    auto alert = confirmAlert(style, title, message, confirmTitle, cancelTitle);
    logConfirmShown(title, message);
    const bool confirmed = QANAlert::runModalSafely(alert.get()) == QANAlertFirstButtonReturn;
    logUserSelected(confirmed);
    return confirmed;
}

// Window-modal on the main window; without one the alert stands on its own, so the answer
// still arrives.
void beginSheet(std::unique_ptr<qan::ui::Alert> alert, std::function<void(int answer)> onAnswer) {
    qan::ui::Alert* sheet = alert.release();
    sheet->beginSheetModal(mainWindow(), [sheet, onAnswer = std::move(onAnswer)](int answer) {
        onAnswer(answer);
        sheet->deleteLater();
    });
}

}  // namespace

std::unique_ptr<qan::ui::Alert> QANAlert::getBaiscAlert(int style, const Text& title,
                                                        const Text& message,
                                                        const Text& confirmTitle,
                                                        const Text& cancelTitle) {
    auto alert = std::make_unique<qan::ui::Alert>();
    alert->setAlertStyle(styleOf(style));
    alert->setMessageText(title.value_or(QString()));
    alert->setInformativeText(message.value_or(QString()));
    alert->addButton(confirmTitle.value_or(kOk));
    if (cancelTitle) {
        alert->addButton(*cancelTitle);
    }
    return alert;
}

void QANAlert::showAlert(const Text& title, const Text& message) {
    showAlert(QANAlertStyleInformational, title, message);
}

void QANAlert::showAlert(int style, const Text& title, const Text& message) {
    onGuiThread([style, title, message] {
        auto alert = getBaiscAlert(style, title, message, kOk, std::nullopt);
        runModalSafely(alert.get());
    });
}

void QANAlert::showNoBlockAlert(int style, const Text& title, const Text& message) {
    onGuiThread([style, title, message] {
        beginSheet(getBaiscAlert(style, title, message, kOk, std::nullopt), [](int answer) {
            const bool confirmed = answer == QANAlertFirstButtonReturn;
            onBackground([confirmed] { logUserSelected(confirmed); });
        });
    });
}

void QANAlert::showConfirmAlertWithStyle(int style, const Text& title, const Text& message,
                                         const Text& confirmTitle, const Text& cancelTitle,
                                         Completion completion) {
    onGuiThread([=] {
        const bool confirmed = runConfirm(style, title, message, confirmTitle, cancelTitle);
        if (completion) {
            completion(confirmed);
        }
    });
}

void QANAlert::showNoBlockConfirmAlertWithStyle(int style, const Text& title, const Text& message,
                                                const Text& confirmTitle, const Text& cancelTitle,
                                                Completion completion) {
    onGuiThread([=] {
        auto alert = confirmAlert(style, title, message, confirmTitle, cancelTitle);
        logConfirmShown(title, message);
        beginSheet(std::move(alert), [completion](int answer) {
            const bool confirmed = answer == QANAlertFirstButtonReturn;
            onBackground([completion, confirmed] {
                logUserSelected(confirmed);
                if (completion) {
                    completion(confirmed);
                }
            });
        });
    });
}

bool QANAlert::showConfirmAlertWithStyle(int style, const Text& title, const Text& message,
                                         const Text& confirmTitle, const Text& cancelTitle) {
    bool confirmed = false;
    onGuiThreadAndWait(
        [&] { confirmed = runConfirm(style, title, message, confirmTitle, cancelTitle); });
    return confirmed;
}

int QANAlert::runModalSafely(qan::ui::Alert* alert) {
    if (alert == nullptr) {
        return QANAlertSecondButtonReturn;
    }
    const ModalRun run = currentRun();
    std::unique_ptr<qan::ui::Alert> fresh;
    qan::ui::Alert* current = alert;
    for (long attempt = 1;; ++attempt) {
        try {
            return run(*current);
        } catch (const QANAlertRunException& exception) {
            if (!QANIsStaleRemoteViewOrderingException(exception)) {
                throw;
            }
            DIALOGS_ERROR("NSAlert runModal ViewBridge exception attempt=%ld name=%@ reason=%@",
                          attempt, exception.name.c_str(),
                          exception.reason ? exception.reason->c_str() : nullptr);
            QANAbortModalIfNeeded();
            current->hide();
            if (attempt >= 2) {
                return QANAlertSecondButtonReturn;
            }
            fresh = QANCloneAlert(*alert);
            current = fresh.get();
        }
    }
}

void QANAlert::setModalRun(ModalRun run) {
    std::lock_guard lock(gRunMutex);
    gRun = std::move(run);
}

void QANAbortModalIfNeeded() {
    try {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    } catch (...) {
        // Ending a modal session is a best effort on the way to a retry.
    }
}

std::unique_ptr<qan::ui::Alert> QANCloneAlert(const qan::ui::Alert& alert) {
    auto copy = std::make_unique<qan::ui::Alert>();
    copy->setAlertStyle(alert.alertStyle());
    copy->setMessageText(alert.messageText());
    copy->setInformativeText(alert.informativeText());
    for (const QPushButton* button : alert.buttons()) {
        copy->addButton(button->text());
    }
    return copy;
}
