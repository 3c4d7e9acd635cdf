#pragma once
// The standard alert: a message, an informative text, a style and buttons, answered with a
// response code (1000 for the first button, 1001 for the second, ...), run modally or begun as
// a sheet on a window.
//
//   qan::ui::Alert alert;
//   alert.setMessageText("标题");
//   alert.setInformativeText("说明");
//   alert.addButton("确定");
//   alert.addButton("取消");
//   if (alert.runModal() == qan::ui::Alert::FirstButton) ...
//
// Escape and closing the window answer with the button titled "取消"/"Cancel" when there is
// one, else they are ignored. Return answers with the first button.

#include <functional>
#include <vector>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>

namespace qan::ui {

class Alert : public QDialog {
    Q_OBJECT
  public:
    enum Style { Warning = 0, Informational = 1, Critical = 2 };
    enum Response { FirstButton = 1000, SecondButton = 1001, ThirdButton = 1002, Aborted = -1000 };

    explicit Alert(QWidget* parent = nullptr);

    void setAlertStyle(Style style);
    Style alertStyle() const { return style_; }
    void setMessageText(const QString& text);
    QString messageText() const;
    void setInformativeText(const QString& text);
    QString informativeText() const;
    QPushButton* addButton(const QString& title);
    // A view shown between the texts and the buttons (a text field of a prompt, ...); the alert
    // takes ownership. A second call replaces the first view.
    void setAccessoryView(QWidget* view);
    QWidget* accessoryView() const { return accessory_; }
    const std::vector<QPushButton*>& buttons() const { return buttons_; }

    // Blocks in a nested event loop until a button is clicked; the response code.
    int runModal();
    // Shows the alert as a sheet on `window` (application-modal when `window` is missing) and
    // returns at once; `handler` gets the response code.
    void beginSheetModal(QWidget* window, std::function<void(int)> handler);

  public slots:
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    Style style_ = Warning;
    QLabel* icon_;
    QLabel* message_;
    QLabel* informative_;
    QWidget* buttonRow_;
    QWidget* accessory_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

}  // namespace qan::ui
