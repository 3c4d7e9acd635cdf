#include "KestromWebView/QANDownloadCompleteToastView.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include "KestromUIKit/QANLabel.h"
#include "KestromWebView/QANFileViewer.h"
#include "WebViewLog.h"
#include "qan/ui/animations.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"
#include "qan/ui/images.h"

namespace {

constexpr const char* kTag = "QANDownloadCompleteToastView";

// Card layout, in points.
constexpr double kCornerRadius = 16;
constexpr double kShadowRadius = 18;
constexpr double kShadowOffsetY = 4;  // the shadow falls below the card
constexpr int kPadding = 16;
constexpr int kIconSize = 18;
constexpr int kIconToTitle = 8;
constexpr int kCloseSize = 20;
constexpr int kCloseTrailing = 12;
constexpr int kTitleToClose = 8;
constexpr int kIconToMessage = 8;
constexpr int kMessageToButton = 14;
constexpr int kButtonHeight = 36;
constexpr double kButtonRadius = 18;
constexpr double kTitleSize = 15;
constexpr double kMessageSize = 13;
constexpr double kButtonFontSize = 14;
constexpr int kMessageLines = 2;
// Room around the card for its shadow.
constexpr int kShadowRoom = 24;

constexpr double kLightShadowOpacity = 0.12;
constexpr double kDarkShadowOpacity = 0.45;
constexpr double kLightButtonAlpha = 0.10;
constexpr double kDarkButtonAlpha = 0.22;

const QString kTitle = QStringLiteral("下载完成");
const QString kOpenTitle = QStringLiteral("打开文件夹");
const QString kCloseDescription = QStringLiteral("关闭");

// The card itself: a rounded fill in the control background colour.
class ToastCard : public QWidget {
  public:
    explicit ToastCard(QWidget* parent) : QWidget(parent) {}
    void setFill(const QColor& color) {
        fill_ = color;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        painter.fillPath(path, fill_);
    }

  private:
    QColor fill_;
};

// The "xmark" glyph: two crossing strokes.
QPixmap crossGlyph(int size, const QColor& color) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    const double inset = size * 0.3;
    painter.drawLine(QPointF(inset, inset), QPointF(size - inset, size - inset));
    painter.drawLine(QPointF(size - inset, inset), QPointF(inset, size - inset));
    return pixmap;
}

// The "doc" glyph: the style's file icon in the tint colour.
QPixmap documentGlyph(int size, const QColor& color) {
    const QPixmap file =
        QApplication::style()->standardIcon(QStyle::SP_FileIcon).pixmap(size, size);
    return qan::ui::tinted(file, color);
}

QString nameOr(const QString& name, const QString& fallback) {
    return name.isEmpty() ? fallback : name;
}

}  // namespace

void QANDownloadCompleteToastView::showInView(QWidget* hostView, const QUrl& fileURL) {
    if (!hostView || fileURL.path().isEmpty()) return;
    if (QThread::currentThread() != hostView->thread()) {
        QPointer<QWidget> host(hostView);
        QMetaObject::invokeMethod(
            qApp,
            [host, fileURL] {
                if (host) showInView(host, fileURL);
            },
            Qt::QueuedConnection);
        return;
    }
    for (auto* shown :
         hostView->findChildren<QANDownloadCompleteToastView*>(Qt::FindDirectChildrenOnly)) {
        shown->hide();
        shown->deleteLater();
    }
    auto* toast = new QANDownloadCompleteToastView(fileURL, hostView);
    toast->placeInHost();
    toast->show();
    toast->raise();
    const QPoint target = toast->pos();
    toast->move(target - QPoint(0, static_cast<int>(kSlideDistance)));
    qan::ui::fadeIn(toast, kShowSeconds);
    qan::ui::moveTo(toast, target, kShowSeconds);
    toast->scheduleAutoDismiss();
    KESTROM_WEB_INFO(kTag, "shown for %@", fileURL.toString().toUtf8().constData());
}

QANDownloadCompleteToastView::QANDownloadCompleteToastView(const QUrl& fileURL, QWidget* parent)
    : QWidget(parent), fileURL_(fileURL) {
    setObjectName(QString::fromLatin1(kObjectName));
    setAttribute(Qt::WA_TranslucentBackground);

    auto* card = new ToastCard(this);
    card_ = card;
    card_->setObjectName(QString::fromLatin1(kCardObjectName));
    shadow_ = new QGraphicsDropShadowEffect(card_);
    shadow_->setBlurRadius(kShadowRadius);
    shadow_->setOffset(0, kShadowOffsetY);
    card_->setGraphicsEffect(shadow_);

    iconView_ = new QLabel(card_);
    iconView_->setFixedSize(kIconSize, kIconSize);
    iconView_->setScaledContents(true);

    titleLabel_ = labelWithString(kTitle, kTitleSize, qan::ui::weight::Medium);
    titleLabel_->setParent(card_);
    titleLabel_->setMaxLines(1);

    closeButton_ = new QToolButton(card_);
    closeButton_->setAutoRaise(true);
    closeButton_->setFixedSize(kCloseSize, kCloseSize);
    closeButton_->setIconSize(QSize(kCloseSize, kCloseSize));
    closeButton_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    closeButton_->setAccessibleName(kCloseDescription);
    closeButton_->setStyleSheet(QStringLiteral("QToolButton{border:none;background:transparent;}"));
    connect(closeButton_, &QToolButton::clicked, this, &QANDownloadCompleteToastView::dismiss);

    messageLabel_ =
        labelWithString(messageForFileURL(fileURL_), kMessageSize, qan::ui::weight::Regular);
    messageLabel_->setParent(card_);
    messageLabel_->setMaxLines(kMessageLines);

    openButton_ = new QPushButton(kOpenTitle, card_);
    openButton_->setFlat(true);
    openButton_->setCursor(Qt::PointingHandCursor);
    openButton_->setFont(qan::ui::systemFont(kButtonFontSize, qan::ui::weight::Medium));
    connect(openButton_, &QPushButton::clicked, this, &QANDownloadCompleteToastView::openFolder);

    layoutCard();
    updateAppearanceColors();
    connect(&qan::ui::AppearanceNotifier::instance(),
            &qan::ui::AppearanceNotifier::appearanceChanged, this,
            &QANDownloadCompleteToastView::updateAppearanceColors);
    if (parent) parent->installEventFilter(this);
}

QANDownloadCompleteToastView::~QANDownloadCompleteToastView() {
    if (dismissTimer_) dismissTimer_->stop();
}

QString QANDownloadCompleteToastView::messageForFileURL(const QUrl& fileURL) {
    const QFileInfo file(fileURL.toLocalFile());
    const QString fileName = nameOr(file.fileName(), QStringLiteral("download"));
    const QString folderName = nameOr(QFileInfo(file.path()).fileName(), QStringLiteral("下载"));
    return QStringLiteral("「%1」已保存到「%2」").arg(fileName, folderName);
}

QANLabel* QANDownloadCompleteToastView::labelWithString(const QString& text, double pointSize,
                                                        double weight) {
    auto* label =
        QANLabel::labelWithText(text, static_cast<int64_t>(pointSize),
                                qan::ui::systemColor(qan::ui::SystemColor::Label), weight);
    label->setLineBreakMode(QANLineBreakByTruncatingMiddle);
    return label;
}

void QANDownloadCompleteToastView::layoutCard() {
    const int width = static_cast<int>(kCardWidth);
    iconView_->setGeometry(kPadding, kPadding, kIconSize, kIconSize);
    const int iconCentreY = kPadding + kIconSize / 2;
    const int closeX = width - kCloseTrailing - kCloseSize;
    closeButton_->setGeometry(closeX, iconCentreY - kCloseSize / 2, kCloseSize, kCloseSize);
    const int titleX = kPadding + kIconSize + kIconToTitle;
    const int titleHeight = static_cast<int>(titleLabel_->heightForLines(1));
    titleLabel_->setGeometry(titleX, iconCentreY - titleHeight / 2, closeX - kTitleToClose - titleX,
                             titleHeight);
    const int innerWidth = width - 2 * kPadding;
    const int messageTop = kPadding + kIconSize + kIconToMessage;
    const int messageHeight =
        static_cast<int>(messageLabel_->heightForWidth(static_cast<double>(innerWidth)));
    messageLabel_->setGeometry(kPadding, messageTop, innerWidth, messageHeight);
    const int buttonTop = messageTop + messageHeight + kMessageToButton;
    openButton_->setGeometry(kPadding, buttonTop, innerWidth, kButtonHeight);
    card_->resize(width, buttonTop + kButtonHeight + kPadding);
}

QRect QANDownloadCompleteToastView::cardRectInHost() const {
    const QWidget* host = parentWidget();
    const int hostWidth = host ? host->width() : card_->width();
    const int inset = static_cast<int>(kHostInset);
    return QRect(hostWidth - inset - card_->width(), inset, card_->width(), card_->height());
}

QRect QANDownloadCompleteToastView::toastRectForCard(const QRect& card) const {
    return card.adjusted(-kShadowRoom, -kShadowRoom, kShadowRoom, kShadowRoom);
}

void QANDownloadCompleteToastView::placeInHost() {
    const QRect card = cardRectInHost();
    setGeometry(toastRectForCard(card));
    card_->move(kShadowRoom, kShadowRoom);
}

bool QANDownloadCompleteToastView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) placeInHost();
    return QWidget::eventFilter(watched, event);
}

bool QANDownloadCompleteToastView::isDarkAppearance() const {
    return qan::ui::currentAppearance() == qan::ui::Appearance::Dark;
}

double QANDownloadCompleteToastView::shadowOpacity() const {
    return isDarkAppearance() ? kDarkShadowOpacity : kLightShadowOpacity;
}

void QANDownloadCompleteToastView::updateAppearanceColors() {
    using qan::ui::SystemColor;
    const bool dark = isDarkAppearance();
    static_cast<ToastCard*>(card_)->setFill(qan::ui::systemColor(SystemColor::ControlBackground));
    QColor shadow(Qt::black);
    shadow.setAlphaF(shadowOpacity());
    shadow_->setColor(shadow);
    iconView_->setPixmap(
        documentGlyph(kIconSize, qan::ui::systemColor(SystemColor::SecondaryLabel)));
    closeButton_->setIcon(
        QIcon(crossGlyph(kCloseSize, qan::ui::systemColor(SystemColor::TertiaryLabel))));
    titleLabel_->updateStyle(static_cast<int64_t>(kTitleSize),
                             qan::ui::systemColor(SystemColor::Label), qan::ui::weight::Medium);
    messageLabel_->updateStyle(static_cast<int64_t>(kMessageSize),
                               qan::ui::systemColor(SystemColor::SecondaryLabel),
                               qan::ui::weight::Regular);
    const QColor blue = qan::ui::systemColor(SystemColor::ControlAccent);
    QColor fill = blue;
    fill.setAlphaF(dark ? kDarkButtonAlpha : kLightButtonAlpha);
    openButton_->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:%1px;background:%2;color:%3;}")
            .arg(kButtonRadius)
            .arg(fill.name(QColor::HexArgb), blue.name(QColor::HexRgb)));
}

void QANDownloadCompleteToastView::scheduleAutoDismiss() {
    if (dismissTimer_) {
        dismissTimer_->stop();
        dismissTimer_->deleteLater();
    }
    dismissTimer_ = new QTimer(this);
    dismissTimer_->setSingleShot(true);
    dismissTimer_->setInterval(static_cast<int>(kAutoDismissSeconds * 1000));
    connect(dismissTimer_, &QTimer::timeout, this, &QANDownloadCompleteToastView::dismiss);
    dismissTimer_->start();
}

void QANDownloadCompleteToastView::openFolder() {
    if (fileURL_.isLocalFile())
        QANFileViewer::activateFileViewerSelectingFile(fileURL_.toLocalFile().toStdString());
    dismiss();
}

void QANDownloadCompleteToastView::dismiss() {
    if (dismissTimer_) {
        dismissTimer_->stop();
        dismissTimer_->deleteLater();
        dismissTimer_ = nullptr;
    }
    if (dismissing_) return;
    dismissing_ = true;
    qan::ui::fadeOut(this, kDismissSeconds, [this] {
        hide();
        deleteLater();
    });
}
