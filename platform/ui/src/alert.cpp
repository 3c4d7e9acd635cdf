#include "qan/ui/alert.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStyle>
#include <QVBoxLayout>

#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"
#include "qan/ui/sheet.h"

namespace qan::ui {
namespace {

constexpr int kWidth = 260;
constexpr int kIconSize = 64;

QIcon styleIcon(Alert::Style style) {
    auto* s = QApplication::style();
    switch (style) {
        case Alert::Critical:
            return s->standardIcon(QStyle::SP_MessageBoxCritical);
        case Alert::Informational:
            return s->standardIcon(QStyle::SP_MessageBoxInformation);
        case Alert::Warning:
            break;
    }
    return s->standardIcon(QStyle::SP_MessageBoxWarning);
}

bool isCancelTitle(const QString& title) {
    return title == QStringLiteral("取消") ||
           title.compare(QLatin1String("Cancel"), Qt::CaseInsensitive) == 0;
}

}  // namespace

Alert::Alert(QWidget* parent)
    : QDialog(parent),
      icon_(new QLabel(this)),
      message_(new QLabel(this)),
      informative_(new QLabel(this)),
      buttonRow_(new QWidget(this)) {
    setObjectName(QStringLiteral("qan.ui.alert"));
    setFixedWidth(kWidth);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 20, 16, 16);
    layout->setSpacing(10);
    icon_->setAlignment(Qt::AlignCenter);
    message_->setObjectName(QStringLiteral("qan.ui.alert.message"));
    message_->setFont(boldSystemFont(13));
    informative_->setObjectName(QStringLiteral("qan.ui.alert.informative"));
    informative_->setFont(systemFont(11));
    for (QLabel* label : {message_, informative_}) {
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    auto* buttons = new QHBoxLayout(buttonRow_);
    buttons->setContentsMargins(0, 6, 0, 0);
    buttons->setSpacing(8);
    layout->addWidget(icon_);
    layout->addWidget(message_);
    layout->addWidget(informative_);
    layout->addWidget(buttonRow_);
    informative_->hide();
    setAlertStyle(Warning);
}

void Alert::setAlertStyle(Style style) {
    style_ = style;
    icon_->setPixmap(styleIcon(style).pixmap(kIconSize, kIconSize));
}

void Alert::setMessageText(const QString& text) {
    message_->setText(text);
    setWindowTitle(text);
}

QString Alert::messageText() const { return message_->text(); }

void Alert::setInformativeText(const QString& text) {
    informative_->setText(text);
    informative_->setVisible(!text.isEmpty());
}

QString Alert::informativeText() const { return informative_->text(); }

QPushButton* Alert::addButton(const QString& title) {
    auto* button = new QPushButton(title, buttonRow_);
    const int code = FirstButton + static_cast<int>(buttons_.size());
    button->setFont(systemFont(13));
    button->setMinimumHeight(28);
    if (buttons_.empty()) {
        button->setDefault(true);
        button->setAutoDefault(true);
        button->setStyleSheet(
            QStringLiteral("QPushButton{background:%1;color:white;border:none;border-radius:6px;"
                           "padding:4px 12px;}")
                .arg(systemColor(SystemColor::ControlAccent).name()));
    } else {
        button->setAutoDefault(false);
    }
    connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
    // The first button sits on the right, as the platform's alerts order them.
    static_cast<QHBoxLayout*>(buttonRow_->layout())->insertWidget(0, button);
    buttons_.push_back(button);
    return button;
}

void Alert::setAccessoryView(QWidget* view) {
    auto* column = static_cast<QVBoxLayout*>(layout());
    if (accessory_) {
        column->removeWidget(accessory_);
        accessory_->deleteLater();
    }
    accessory_ = view;
    if (view) column->insertWidget(column->indexOf(buttonRow_), view, 0, Qt::AlignHCenter);
}

int Alert::runModal() {
    if (buttons_.empty()) addButton(QStringLiteral("确定"));
    return exec();
}

void Alert::beginSheetModal(QWidget* window, std::function<void(int)> handler) {
    if (buttons_.empty()) addButton(QStringLiteral("确定"));
    if (window && beginSheet(window, this, handler)) return;
    setWindowModality(Qt::ApplicationModal);
    connect(
        this, &QDialog::finished, this,
        [handler = std::move(handler)](int code) {
            if (handler) handler(code);
        },
        Qt::SingleShotConnection);
    open();
}

void Alert::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        reject();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!buttons_.empty()) done(FirstButton);
        return;
    }
    QDialog::keyPressEvent(event);
}

void Alert::reject() {
    // Escape and the window's close button answer like the cancel button; without one the
    // alert stays, as it has no answer to give.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (isCancelTitle(buttons_[i]->text())) {
            done(FirstButton + static_cast<int>(i));
            return;
        }
    }
}

}  // namespace qan::ui
