#pragma once
// The standard two-button confirmation: a rounded translucent card with a title, a message, a
// cancel and a confirm button, shown as a sheet on a window. A template: subclasses change
// texts, sizes, fonts and button colours by overriding the hooks.
//
//   class DeleteTaskDialog : public BaseConfirmDialog {
//       QString dialogTitleText() const override { return "删除下载任务"; }
//       QString dialogMessageText() const override { return "确定删除该任务吗？"; }
//   };
//   auto* dialog = new DeleteTaskDialog;
//   dialog->setCompletionHandler([](bool confirmed) { ... });
//   dialog->presentAsSheetOnMainWindow();   // the sheet's window now owns the dialog
//
// The view (view()) is built from the hooks on first use; hooks are virtual, so never in the
// constructor.
//
// One presentation per dialog object. GUI thread only.

#include <functional>

#include <QColor>
#include <QMargins>
#include <QSize>
#include <QString>
#include <QWidget>

#include "KestromUIKit/QANBaseViewController.h"
#include "qan/ui/appearance.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qan::ui {
class RoundedPanel;
}

class BaseConfirmDialog : public QANBaseViewController {
    Q_OBJECT
  public:
    using Completion = std::function<void(bool confirmed)>;

    explicit BaseConfirmDialog(QObject* parent = nullptr);
    ~BaseConfirmDialog() override;

    // On the active window, else the first visible window; nothing without any window.
    void presentAsSheetOnMainWindow();
    // Nothing (and no completion ever) without a parent. Otherwise a new frameless sheet
    // window takes the view and owns the dialog from then on.
    void presentAsSheetOnWindow(QWidget* parentWindow);

    // Each calls the completion (false / true), then closes the window that holds the dialog.
    // The first answer is the only one; a sheet closed any other way answers as cancelled.
    void cancelAction();
    void confirmAction();

    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* confirmButton() const { return confirmButton_; }

    const Completion& completionHandler() const { return completionHandler_; }
    void setCompletionHandler(Completion completion) { completionHandler_ = std::move(completion); }

    // A read-only label: word wrapped, no line limit, left aligned, at most maxWidth wide.
    static QLabel* createLabel(const QString& text, double fontSize, double weight,
                               double maxWidth);

    // Hooks.
    virtual QString dialogTitleText() const;
    virtual QString dialogMessageText() const;
    virtual QString confirmButtonTitle() const;
    virtual QString cancelButtonTitle() const;
    virtual double dialogWidth() const;
    virtual QMargins contentInsets() const;
    virtual double verticalSpacing() const;
    virtual double titleFontSize() const;
    virtual double titleFontWeight() const;
    virtual double messageFontSize() const;
    virtual double messageFontWeight() const;
    virtual double titleMaxWidth() const;
    virtual double messageMaxWidth() const;
    virtual QSize cancelButtonSize() const;   // only the height is used
    virtual QSize confirmButtonSize() const;  // only the height is used
    virtual double buttonsSpacing() const;
    virtual void applyCancelButtonStyle(QPushButton* button);
    virtual void applyConfirmButtonStyle(QPushButton* button);

    // Hover colours (pointer inside) for the current appearance.
    static QColor cancelHoverColor();
    static QColor confirmHoverColor();

  protected:
    void loadView() override;

    // The message view under the title; a subclass may put its own in its place (the
    // template's spacing after the title stays).
    QWidget* messageView() const { return messageView_; }
    void replaceMessageView(QWidget* view);
    QLabel* titleLabel() const { return titleLabel_; }
    // The appearance the card's material reads as (its texts take that appearance's colours).
    static qan::ui::Appearance cardAppearance();

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPushButton* makeButton(const QString& title, int height, const char* role);
    void answer(bool confirmed);
    void closeHoldingWindow();

    bool answered_ = false;
    Completion completionHandler_;
    qan::ui::RoundedPanel* panel_ = nullptr;
    QVBoxLayout* stack_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    QWidget* messageView_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* confirmButton_ = nullptr;
};
