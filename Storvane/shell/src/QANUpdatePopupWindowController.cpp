#include "StorvaneShell/QANUpdatePopupWindowController.h"

#include <algorithm>

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include "StorvaneCoreUI/QANWebImageLoading.h"
#include "StorvaneShell/QANUpdatePopupButton.h"
#include "StorvaneShell/StoreAppIcon.h"
#include "qan/dispatch/main_loop.h"
#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"
#include "qan/ui/rounded_panel.h"

namespace {

constexpr double kCornerRadius = 20;
constexpr int kSideMargin = 40;
constexpr int kTopMargin = 35;
constexpr int kHeaderIconSize = 68;
constexpr double kHeaderIconRadius = 12;
constexpr int kTitleGap = 30;
constexpr int kSubtitleGap = 4;
constexpr int kFirstRowGap = 24;
constexpr int kRowGap = 20;
constexpr int kRowIconSize = 42;
constexpr double kRowIconRadius = 9;
constexpr int kRowTextGap = 12;
constexpr int kRowSubtitleGap = 4;
constexpr int kButtonGap = 30;
constexpr int kSecondaryGap = 8;
constexpr int kButtonHeight = 36;
constexpr double kButtonRadius = 18;
constexpr int kMainButtonMinWidth = 220;
constexpr int kSecondaryButtonMinWidth = 110;
constexpr int kBottomWithSecondary = 16;
constexpr int kBottomWithoutSecondary = 20;

QANUpdatePopupWindowController* gAlivePopup = nullptr;

QString qs(const std::string& text) { return QString::fromStdString(text); }

bool isWebURL(const std::string& source) {
    return source.rfind("http://", 0) == 0 || source.rfind("https://", 0) == 0;
}

// A rounded image with an optional background; the image fits inside, keeping its shape.
class RoundedImageView : public QWidget {
  public:
    RoundedImageView(int size, double radius, QColor background, QWidget* parent)
        : QWidget(parent), radius_(radius), background_(background) {
        setFixedSize(size, size);
    }
    void setImage(const QPixmap& image) {
        image_ = image;
        update();
    }
    bool hasImage() const { return !image_.isNull(); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(shape, background_);
        if (image_.isNull()) return;
        painter.setClipPath(shape);
        QSize fitted = image_.size().scaled(size(), Qt::KeepAspectRatio);
        QRect target(QPoint(0, 0), fitted);
        target.moveCenter(rect().center());
        painter.drawPixmap(target, image_);
    }

  private:
    double radius_;
    QColor background_;
    QPixmap image_;
};

QANUpdatePopupButton* makeButton(const QString& title, int minWidth, const QColor& normal,
                                 const QColor& hover, const QColor& titleColor, QWidget* parent) {
    auto* button = new QANUpdatePopupButton(title, parent);
    button->setObjectName(title);
    button->setCornerRadius(kButtonRadius);
    button->setNormalBackgroundColor(normal);
    button->setHoverBackgroundColor(hover);
    button->setTitleColor(titleColor);
    button->setFixedSize(std::max(minWidth, button->sizeHint().width()), kButtonHeight);
    return button;
}

}  // namespace

QANUpdatePopupWindow::QANUpdatePopupWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("QANUpdatePopupWindow"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void QANUpdatePopupWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QWidget::mousePressEvent(event);
}

void QANUpdatePopupWindow::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) move(event->globalPosition().toPoint() - dragOffset_);
    QWidget::mouseMoveEvent(event);
}

QANUpdatePopupWindowController::QANUpdatePopupWindowController(QANUpdatePopupModel model,
                                                               bool needsUpgrade, QObject* parent)
    : QObject(parent), model_(std::move(model)), needsUpgrade_(needsUpgrade) {
    buildUI();
}

QANUpdatePopupWindowController::~QANUpdatePopupWindowController() {
    if (gAlivePopup == this) gAlivePopup = nullptr;
    delete window_.data();
}

QANUpdatePopupWindowController* QANUpdatePopupWindowController::alivePopup() { return gAlivePopup; }

QLabel* QANUpdatePopupWindowController::makeMultilineLabel(const QFont& font, const QColor& color,
                                                           Qt::Alignment alignment) {
    auto* label = new QLabel(window_);
    label->setFont(font);
    label->setWordWrap(true);
    label->setAlignment(alignment);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent").arg(color.name(QColor::HexArgb)));
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    return label;
}

void QANUpdatePopupWindowController::buildUI() {
    window_ = new QANUpdatePopupWindow();
    window_->setFixedWidth(kWidth);

    auto* background = new qan::ui::RoundedPanel(window_);
    background->setMaterial(qan::ui::Material::HUDWindow);
    background->setCornerRadius(kCornerRadius);
    auto* tint = new qan::ui::RoundedPanel(background);
    tint->setBackground(qan::ui::white(0.1, 0.55));
    tint->setCornerRadius(kCornerRadius);

    auto* layout = new QVBoxLayout(window_);
    layout->setSpacing(0);
    layout->setContentsMargins(kSideMargin, kTopMargin, kSideMargin,
                               needsUpgrade_ ? kBottomWithSecondary : kBottomWithoutSecondary);

    auto* icon = new RoundedImageView(kHeaderIconSize, kHeaderIconRadius, Qt::transparent, window_);
    icon->setObjectName(QStringLiteral("headerIcon"));
    loadImage(model_.iconUrl, icon, true);
    layout->addWidget(icon, 0, Qt::AlignHCenter);

    layout->addSpacing(kTitleGap);
    QLabel* title = makeMultilineLabel(qan::ui::systemFont(18, qan::ui::weight::Semibold),
                                       Qt::white, Qt::AlignLeft);
    title->setObjectName(QStringLiteral("title"));
    title->setText(qs(model_.title));
    layout->addWidget(title);
    if (!model_.subtitle.empty()) {
        layout->addSpacing(kSubtitleGap);
        QLabel* subtitle =
            makeMultilineLabel(qan::ui::systemFont(15), qan::ui::white(1, 0.75), Qt::AlignLeft);
        subtitle->setObjectName(QStringLiteral("subtitle"));
        subtitle->setText(qs(model_.subtitle));
        layout->addWidget(subtitle);
    }
    for (size_t i = 0; i < model_.items.size(); ++i) {
        layout->addSpacing(i == 0 ? kFirstRowGap : kRowGap);
        layout->addWidget(makeRowForItem(model_.items[i]));
    }

    layout->addSpacing(kButtonGap);
    const QColor accent = qan::ui::systemColor(qan::ui::SystemColor::ControlAccent);
    QColor hover = accent;
    hover.setAlphaF(0.85);
    const QString mainTitle = qs(needsUpgrade_ ? model_.upgradeButtonText : model_.knowButtonText);
    auto* main = makeButton(mainTitle, kMainButtonMinWidth, accent, hover, Qt::white, window_);
    QObject::connect(main, &QAbstractButton::clicked, this,
                     &QANUpdatePopupWindowController::onActionButtonTapped);
    layout->addWidget(main, 0, Qt::AlignHCenter);
    if (needsUpgrade_) {
        layout->addSpacing(kSecondaryGap);
        auto* later =
            makeButton(QString::fromUtf8(kLaterButtonText), kSecondaryButtonMinWidth,
                       Qt::transparent, Qt::transparent, qan::ui::white(1, 0.85), window_);
        QObject::connect(later, &QAbstractButton::clicked, this,
                         &QANUpdatePopupWindowController::onSecondaryButtonTapped);
        layout->addWidget(later, 0, Qt::AlignHCenter);
    }

    const int height = std::max(kMinHeight, layout->totalHeightForWidth(kWidth));
    window_->setFixedSize(kWidth, height);
    background->setGeometry(window_->rect());
    tint->setGeometry(background->rect());
    background->lower();
}

QWidget* QANUpdatePopupWindowController::makeRowForItem(const QANUpdatePopupItem& item) {
    auto* row = new QWidget(window_);
    row->setObjectName(QStringLiteral("itemRow"));
    row->setMinimumHeight(kRowIconSize);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kRowTextGap);
    auto* icon = new RoundedImageView(kRowIconSize, kRowIconRadius, qan::ui::white(1, 0.12), row);
    loadImage(item.iconUrl, icon, false);
    layout->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(kRowSubtitleGap);
    texts->setContentsMargins(0, 0, 0, 0);
    QLabel* title = makeMultilineLabel(qan::ui::systemFont(15, qan::ui::weight::Medium), Qt::white,
                                       Qt::AlignLeft);
    title->setParent(row);
    title->setText(qs(item.title));
    QLabel* subtitle =
        makeMultilineLabel(qan::ui::systemFont(14), qan::ui::white(1, 0.6), Qt::AlignLeft);
    subtitle->setParent(row);
    subtitle->setText(qs(item.subtitle));
    texts->addWidget(title);
    texts->addWidget(subtitle);
    texts->addStretch();
    layout->addLayout(texts, 1);
    return row;
}

void QANUpdatePopupWindowController::loadImage(const std::string& source, QWidget* view,
                                               bool fallbackToAppIcon) {
    auto* image = static_cast<RoundedImageView*>(view);
    const auto fallback = [fallbackToAppIcon](RoundedImageView* target) {
        if (fallbackToAppIcon) target->setImage(StoreAppIcon::applicationIcon().pixmap(128, 128));
    };
    if (isWebURL(source)) {
        fallback(image);
        QPointer<QWidget> guard(view);
        QANWebImageLoading::shared()->loadImage(QUrl(qs(source)), [guard](const QImage& loaded,
                                                                          const auto& error, auto) {
            if (guard && !error && !loaded.isNull())
                static_cast<RoundedImageView*>(guard.data())->setImage(QPixmap::fromImage(loaded));
        });
        return;
    }
    QPixmap named = source.empty() ? QPixmap() : StoreAppIcon::bundleImageNamed(source);
    if (!named.isNull()) {
        image->setImage(named);
    } else {
        fallback(image);
    }
}

void QANUpdatePopupWindowController::showPopupAttachedToWindow(QWidget* parent) {
    if (gAlivePopup && gAlivePopup != this && gAlivePopup->window_ &&
        gAlivePopup->window_->isVisible()) {
        gAlivePopup->window_->raise();
        gAlivePopup->window_->activateWindow();
        return;
    }
    gAlivePopup = this;
    if (parent) {
        parent = parent->window();
        window_->setParent(
            parent, window_->windowFlags() | (parent->windowFlags() & Qt::WindowStaysOnTopHint));
        centerOnParentWindow(parent);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = window_->rect();
        frame.moveCenter(screen->availableGeometry().center());
        window_->move(frame.topLeft());
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void QANUpdatePopupWindowController::centerOnParentWindow(QWidget* parent) {
    const QRect frame = parent->frameGeometry();
    window_->move(frame.center() - QPoint(window_->width() / 2, window_->height() / 2));
}

void QANUpdatePopupWindowController::onActionButtonTapped() {
    if (!needsUpgrade_) {
        closeWindow();
        return;
    }
    std::function<void()> upgrade = onUpgrade;
    closeWindow();
    if (upgrade) qan::dispatch::mainQueue().async(std::move(upgrade));
}

void QANUpdatePopupWindowController::onSecondaryButtonTapped() { closeWindow(); }

void QANUpdatePopupWindowController::closeWindow() {
    if (closed_) return;
    closed_ = true;
    if (window_) {
        window_->hide();
        window_->setParent(nullptr);
        window_->close();
    }
    if (gAlivePopup == this) gAlivePopup = nullptr;
    if (onClose) onClose();
    deleteLater();
}
