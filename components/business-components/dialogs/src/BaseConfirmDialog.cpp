#include "KestromDialogs/BaseConfirmDialog.h"

#include <algorithm>
#include <cmath>

#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "CardWindow.h"
#include "GuiThread.h"
#include "KestromDialogs/QANButtonColors.h"
#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"
#include "qan/ui/rounded_panel.h"
#include "qan/ui/sheet.h"

namespace {

constexpr double kCornerRadius = 12;
constexpr int kSpacingAfterTitle = 12;
constexpr double kButtonFontSize = 14;
// Which button a hover event belongs to.
constexpr const char* kButtonKey = "button";

bool isDark() { return qan::ui::currentAppearance() == qan::ui::Appearance::Dark; }

}  // namespace

BaseConfirmDialog::BaseConfirmDialog(QObject* parent) : QANBaseViewController(parent) {}

BaseConfirmDialog::~BaseConfirmDialog() = default;

QString BaseConfirmDialog::dialogTitleText() const { return QString(); }
QString BaseConfirmDialog::dialogMessageText() const { return QString(); }
QString BaseConfirmDialog::confirmButtonTitle() const { return QStringLiteral("确定"); }
QString BaseConfirmDialog::cancelButtonTitle() const { return QStringLiteral("取消"); }
double BaseConfirmDialog::dialogWidth() const { return 350; }
QMargins BaseConfirmDialog::contentInsets() const { return QMargins(16, 20, 16, 16); }
double BaseConfirmDialog::verticalSpacing() const { return 16; }
double BaseConfirmDialog::titleFontSize() const { return 18; }
double BaseConfirmDialog::titleFontWeight() const { return qan::ui::weight::Medium; }
double BaseConfirmDialog::messageFontSize() const { return 14; }
double BaseConfirmDialog::messageFontWeight() const { return qan::ui::weight::Regular; }
double BaseConfirmDialog::titleMaxWidth() const { return 280; }
double BaseConfirmDialog::messageMaxWidth() const { return 310; }
QSize BaseConfirmDialog::cancelButtonSize() const { return QSize(140, 40); }
QSize BaseConfirmDialog::confirmButtonSize() const { return QSize(140, 40); }
double BaseConfirmDialog::buttonsSpacing() const { return 8; }

void BaseConfirmDialog::applyCancelButtonStyle(QPushButton* button) {
    if (isDark()) {
        QANSetButtonColors(button, Qt::white, qan::ui::white(1, 0.12));
    } else {
        QANSetButtonColors(button, qan::ui::white(0.2), qan::ui::white(0.92));
    }
}

void BaseConfirmDialog::applyConfirmButtonStyle(QPushButton* button) {
    QANSetButtonColors(
        button, Qt::white,
        isDark() ? QColor::fromRgbF(0, 128 / 255.0, 1) : QColor::fromRgbF(0, 100 / 255.0, 0.8));
}

QColor BaseConfirmDialog::cancelHoverColor() {
    return isDark() ? qan::ui::white(1, 0.2) : qan::ui::white(0.85);
}

QColor BaseConfirmDialog::confirmHoverColor() {
    return isDark() ? QColor::fromRgbF(0.1, 148 / 255.0, 1.0)
                    : QColor::fromRgbF(0, 115 / 255.0, 0.9);
}

qan::ui::Appearance BaseConfirmDialog::cardAppearance() {
    // Judged from the material's tint, so text stays legible however the material is tinted.
    const QColor card =
        qan::ui::materialColor(qan::ui::Material::HUDWindow, qan::ui::currentAppearance());
    return card.lightness() < 128 ? qan::ui::Appearance::Dark : qan::ui::Appearance::Light;
}

QLabel* BaseConfirmDialog::createLabel(const QString& text, double fontSize, double weight,
                                       double maxWidth) {
    auto* label = new QLabel(text);
    label->setFont(qan::ui::systemFont(fontSize, weight));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // As wide as the text on one line, at most maxWidth, and as tall as the text wrapped at that
    // width: a label placed with an alignment gets its size hint, not its height for the width.
    const int natural = QFontMetrics(label->font()).horizontalAdvance(label->text()) + 1;
    const int width = std::min(natural, static_cast<int>(std::lround(maxWidth)));
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
    return label;
}

QPushButton* BaseConfirmDialog::makeButton(const QString& title, int height, const char* role) {
    auto* button = new QPushButton(title);
    button->setFont(qan::ui::systemFont(kButtonFontSize, qan::ui::weight::Medium));
    button->setFixedHeight(height);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::NoFocus);
    // Return must not press either button: the confirm button has no key equivalent.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setProperty(kButtonKey, QString::fromLatin1(role));
    QANSetButtonCornerRadius(button, height / 2.0);
    button->installEventFilter(this);
    return button;
}

void BaseConfirmDialog::loadView() {
    auto* view = new QWidget;
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setFixedWidth(static_cast<int>(std::lround(dialogWidth())));

    auto* root = new QVBoxLayout(view);
    root->setContentsMargins(0, 0, 0, 0);
    panel_ = new qan::ui::RoundedPanel(view);
    panel_->setMaterial(qan::ui::Material::HUDWindow);
    panel_->setCornerRadius(kCornerRadius);
    root->addWidget(panel_);

    QPalette palette = panel_->palette();
    palette.setColor(QPalette::WindowText,
                     qan::ui::systemColor(qan::ui::SystemColor::Label, cardAppearance()));
    panel_->setPalette(palette);

    stack_ = new QVBoxLayout(panel_);
    stack_->setContentsMargins(contentInsets());
    stack_->setSpacing(0);

    titleLabel_ =
        createLabel(dialogTitleText(), titleFontSize(), titleFontWeight(), titleMaxWidth());
    stack_->addWidget(titleLabel_, 0, Qt::AlignLeft);
    stack_->addSpacing(kSpacingAfterTitle);
    messageView_ =
        createLabel(dialogMessageText(), messageFontSize(), messageFontWeight(), messageMaxWidth());
    stack_->addWidget(messageView_, 0, Qt::AlignLeft);
    stack_->addSpacing(static_cast<int>(std::lround(verticalSpacing())));

    auto* row = new QWidget(panel_);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(static_cast<int>(std::lround(buttonsSpacing())));
    cancelButton_ = makeButton(cancelButtonTitle(), cancelButtonSize().height(), "cancel");
    confirmButton_ = makeButton(confirmButtonTitle(), confirmButtonSize().height(), "confirm");
    applyCancelButtonStyle(cancelButton_);
    applyConfirmButtonStyle(confirmButton_);
    rowLayout->addWidget(cancelButton_, 1);
    rowLayout->addWidget(confirmButton_, 1);
    stack_->addWidget(row);

    connect(cancelButton_, &QPushButton::clicked, this, [this] { cancelAction(); });
    connect(confirmButton_, &QPushButton::clicked, this, [this] { confirmAction(); });
    // A shortcut on the button would click it only after its press animation.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), view);
    connect(escape, &QShortcut::activated, this, [this] { cancelAction(); });
    view->adjustSize();
    setView(view);
}

void BaseConfirmDialog::replaceMessageView(QWidget* view) {
    this->view();
    const int index = stack_->indexOf(messageView_);
    stack_->removeWidget(messageView_);
    delete messageView_;
    messageView_ = view;
    stack_->insertWidget(index, view, 0, Qt::AlignLeft);
    panel_->adjustSize();
    this->view()->adjustSize();
}

bool BaseConfirmDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
        const QString role = watched->property(kButtonKey).toString();
        const bool enter = event->type() == QEvent::Enter;
        if (role == QLatin1String("cancel") && cancelButton_) {
            if (enter) {
                QANSetButtonBackground(cancelButton_, cancelHoverColor());
            } else {
                applyCancelButtonStyle(cancelButton_);
            }
        } else if (role == QLatin1String("confirm") && confirmButton_) {
            if (enter) {
                QANSetButtonBackground(confirmButton_, confirmHoverColor());
            } else {
                applyConfirmButtonStyle(confirmButton_);
            }
        }
    }
    return QANBaseViewController::eventFilter(watched, event);
}

void BaseConfirmDialog::presentAsSheetOnMainWindow() {
    presentAsSheetOnWindow(kestrom::dialogs::mainOrFirstWindow());
}

void BaseConfirmDialog::presentAsSheetOnWindow(QWidget* parentWindow) {
    if (!parentWindow) return;
    QDialog* sheet = kestrom::dialogs::makeCardDialog(view());
    setParent(sheet);
    connect(sheet, &QDialog::rejected, this, [this] { cancelAction(); });
    qan::ui::beginSheet(parentWindow, sheet, [](int) {});
}

void BaseConfirmDialog::closeHoldingWindow() {
    QWidget* holder = view()->window();
    if (holder == view()) {
        holder->hide();
        return;
    }
    holder->close();
}

void BaseConfirmDialog::answer(bool confirmed) {
    if (answered_) return;
    answered_ = true;
    if (completionHandler_) completionHandler_(confirmed);
    closeHoldingWindow();
}

void BaseConfirmDialog::cancelAction() { answer(false); }

void BaseConfirmDialog::confirmAction() { answer(true); }
