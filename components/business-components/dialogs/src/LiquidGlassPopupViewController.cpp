#include "KestromDialogs/LiquidGlassPopupViewController.h"

#include <cmath>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "KestromDialogs/QANButtonColors.h"
#include "KestromDialogs/QANClickableTextView.h"
#include "KestromDialogs/QANPopupHoverButton.h"
#include "KestromUIKit/QANFont.h"
#include "KestromUIKit/QANViewReport.h"
#include "LinkedText.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"
#include "qan/ui/fonts.h"
#include "qan/ui/rounded_panel.h"

namespace {

constexpr double kFallbackWidth = 288;
constexpr double kDefaultRadius = 10;
constexpr int kSideInset = 16;
constexpr int kTopInset = 20;
constexpr int kButtonHeight = 40;
constexpr double kButtonRadius = 20;
constexpr int64_t kFooterStyle = 14;

bool isDark() { return qan::ui::currentAppearance() == qan::ui::Appearance::Dark; }
// White in dark, black in light, at an alpha.
QColor ink(double alpha) { return qan::ui::white(isDark() ? 1 : 0, alpha); }

QColor confirmColor() { return qan::ui::rgba(0, 128, 255); }
QColor confirmHoverColor() { return qan::ui::rgba(57, 156, 255); }
QColor footerLinkColor() { return qan::ui::rgba(0, 128, 255); }

QTextCharFormat formatFrom(const QANTextAttributes& attributes) {
    QTextCharFormat format;
    format.setFont(attributes.font);
    format.setForeground(attributes.foregroundColor);
    return format;
}

}  // namespace

LiquidGlassPopupViewController::LiquidGlassPopupViewController(QANBaseDialogParams params,
                                                               Action cancelAction,
                                                               Action confirmAction,
                                                               QObject* parent)
    : QANBaseViewController(parent),
      params_(std::move(params)),
      cancelAction_(std::move(cancelAction)),
      confirmAction_(std::move(confirmAction)) {}

LiquidGlassPopupViewController::~LiquidGlassPopupViewController() = default;

double LiquidGlassPopupViewController::cardWidth(double windowWidth) {
    return windowWidth == 0 ? kFallbackWidth : windowWidth;
}

double LiquidGlassPopupViewController::cornerRadiusFor(double cornerRadius) {
    return cornerRadius <= 0 ? kDefaultRadius : cornerRadius;
}

void LiquidGlassPopupViewController::setPopupCustomView(QWidget* view) {
    if (isViewLoaded()) return;
    customView_ = view;
}

void LiquidGlassPopupViewController::loadView() {
    const int width = static_cast<int>(std::lround(cardWidth(params_.windowWidth)));
    const int textWidth = width - 2 * kSideInset;
    auto* view = new QWidget;
    view->setAttribute(Qt::WA_TranslucentBackground);
    view->setFixedWidth(width);

    auto* root = new QVBoxLayout(view);
    root->setContentsMargins(0, 0, 0, 0);
    background_ = new qan::ui::RoundedPanel(view);
    background_->setMaterial(params_.useHUDMaterial ? qan::ui::Material::HUDWindow
                                                    : qan::ui::Material::Popover);
    background_->setCornerRadius(cornerRadiusFor(params_.cornerRadius));
    root->addWidget(background_);

    // Root height = column height + 40: the column starts 20 below the top, 20 stay below it.
    auto* column = new QVBoxLayout(background_);
    column->setContentsMargins(kSideInset, kTopInset, kSideInset, kTopInset);
    column->setSpacing(0);

    titleLabel_ = new QLabel(background_);
    titleLabel_->setObjectName(QStringLiteral("LiquidGlassPopup.title"));
    titleLabel_->setFont(qan::ui::boldSystemFont(18));
    titleLabel_->setFixedWidth(textWidth);
    titleLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titleLabel_->setText(
        QFontMetrics(titleLabel_->font()).elidedText(params_.title, Qt::ElideRight, textWidth));
    column->addWidget(titleLabel_);
    column->addSpacing(16);

    descLabel_ = new QLabel(params_.message, background_);
    descLabel_->setObjectName(QStringLiteral("LiquidGlassPopup.desc"));
    descLabel_->setFont(qan::ui::systemFont(14));
    descLabel_->setWordWrap(true);
    descLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    descLabel_->setFixedWidth(textWidth);
    descLabel_->setTextInteractionFlags(Qt::NoTextInteraction);
    column->addWidget(descLabel_);

    if (customView_) {
        column->addSpacing(16);
        customView_->setFixedSize(customView_->size());
        column->addWidget(customView_, 0, Qt::AlignHCenter);
    }
    column->addSpacing(20);
    buildButtons(background_);
    column->addWidget(confirmButton_->parentWidget());
    if (params_.footerText && !params_.footerText->isEmpty()) {
        buildFooter(background_);
        column->addSpacing(16);
        column->addWidget(footerTextView_);
    }

    view->adjustSize();
    setView(view);
    applyReportIds();
    updateButtonColors();
    // Queued: the colours change on the main queue's next turn, after the appearance has.
    connect(
        &qan::ui::AppearanceNotifier::instance(), &qan::ui::AppearanceNotifier::appearanceChanged,
        this, [this](qan::ui::Appearance) { updateButtonColors(); }, Qt::QueuedConnection);
}

void LiquidGlassPopupViewController::applyReportIds() {
    if (!params_.reportParams) return;
    const QANBaseDialogReportParams& ids = *params_.reportParams;
    auto card = QANViewReport::of(view());
    if (ids.cardId) card->setTk_cardId(ids.cardId->toStdString());
    if (ids.pageId) card->setTk_pageId(ids.pageId->toStdString());
    if (ids.confirmButtonElementId) {
        QANViewReport::of(confirmButton_)
            ->setTk_elementId(ids.confirmButtonElementId->toStdString());
    }
    if (cancelButton_ && ids.cancelButtonElementId) {
        QANViewReport::of(cancelButton_)->setTk_elementId(ids.cancelButtonElementId->toStdString());
    }
}

void LiquidGlassPopupViewController::buildButtons(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    row->setMinimumHeight(kButtonHeight);
    auto make = [&](const QString& title) {
        auto* button = new QANPopupHoverButton(title, row);
        button->setFont(QANFont::PFMediumWithSize(14));
        button->setFixedHeight(kButtonHeight);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        QANSetButtonCornerRadius(button, kButtonRadius);
        layout->addWidget(button, 1);
        return button;
    };
    if (!params_.needHideCancelButton) {
        cancelButton_ = make(params_.cancelButtonTitle);
        connect(cancelButton_, &QPushButton::clicked, this, [this] { onCancelClick(); });
    }
    confirmButton_ = make(params_.confirmButtonTitle);
    connect(confirmButton_, &QPushButton::clicked, this, [this] { onConfirmClick(); });
}

void LiquidGlassPopupViewController::buildFooter(QWidget* parent) {
    footerTextView_ = new QANClickableTextView(parent);
    footerTextView_->setObjectName(QStringLiteral("LiquidGlassPopup.footer"));
    footerTextView_->setLinkString(QString::fromLatin1(kQANPopupFooterLink));
    footerTextView_->setLinkClickHandler(
        [this] { textViewClickedOnLink(QString::fromLatin1(kQANPopupFooterLink)); });
    rebuildFooterText();
}

void LiquidGlassPopupViewController::rebuildFooterText() {
    if (!footerTextView_) return;
    const QTextCharFormat plain =
        formatFrom(QANFont::qan_attributesWithStyle(kFooterStyle, ink(0.65), QANFontWeightRegular));
    const QTextCharFormat link = formatFrom(
        QANFont::qan_attributesWithStyle(kFooterStyle, footerLinkColor(), QANFontWeightMedium));
    QTextDocument* document = footerTextView_->document();
    document->clear();
    QTextCursor cursor(document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertFragment(kestrom::dialogs::linkedText(
        params_.footerText.value_or(QString()), params_.footerLinkText.value_or(QString()), plain,
        link, QString::fromLatin1(kQANPopupFooterLink)));
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(centred);
    footerTextView_->fitToWidth(static_cast<int>(std::lround(cardWidth(params_.windowWidth))) -
                                2 * kSideInset);
}

void LiquidGlassPopupViewController::updateButtonColors() {
    if (!isViewLoaded()) return;
    const bool dark = isDark();
    if (cancelButton_) {
        const QColor normal = ink(0.05);
        QANSetButtonColors(cancelButton_, ink(dark ? 0.9 : 0.85), normal);
        cancelButton_->setNormalBackgroundColor(normal);
        cancelButton_->setHoverBackgroundColor(ink(dark ? 0.15 : 0.12));
    }
    QANSetButtonColors(confirmButton_, qan::ui::white(1, 0.9), confirmColor());
    confirmButton_->setNormalBackgroundColor(confirmColor());
    confirmButton_->setHoverBackgroundColor(confirmHoverColor());

    QPalette titlePalette = titleLabel_->palette();
    titlePalette.setColor(QPalette::WindowText, qan::ui::systemColor(qan::ui::SystemColor::Label));
    titleLabel_->setPalette(titlePalette);
    QPalette descPalette = descLabel_->palette();
    descPalette.setColor(QPalette::WindowText, ink(0.9));
    descLabel_->setPalette(descPalette);
    rebuildFooterText();
}

void LiquidGlassPopupViewController::onCancelClick() {
    if (cancelAction_) cancelAction_(this);
}

void LiquidGlassPopupViewController::onConfirmClick() {
    if (confirmAction_) confirmAction_(this);
}

bool LiquidGlassPopupViewController::textViewClickedOnLink(const QString& link) {
    if (link != QLatin1String(kQANPopupFooterLink) || !params_.footerLinkAction) return true;
    params_.footerLinkAction();
    if (isViewLoaded()) view()->window()->close();
    return true;
}
