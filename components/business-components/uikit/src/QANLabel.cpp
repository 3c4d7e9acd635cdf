#include "KestromUIKit/QANLabel.h"

#include <cmath>
#include <limits>

#include "qan/ui/colors.h"

namespace {
constexpr double kUnlimitedWidth = std::numeric_limits<double>::max();
}

QANLabel::QANLabel(QWidget* parent)
    : QANLabel(QANTextField::kDefaultStyle, qan::ui::systemColor(qan::ui::SystemColor::Label),
               QANFontWeightRegular, parent) {}

QANLabel::QANLabel(int64_t style, const QColor& color, double weight, QWidget* parent)
    : QLabel(parent), fontStyle_(style), fontWeight_(weight), textColor_(color) {
    setUp();
}

void QANLabel::setUp() {
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setTextFormat(Qt::PlainText);
    setContentsMargins(0, 0, 0, 0);
    setMargin(0);
}

QANLabel* QANLabel::labelWithStyle(int64_t style, const QColor& color, double weight) {
    auto* label = new QANLabel(style, color, weight);
    label->setText(QString());
    return label;
}

QANLabel* QANLabel::labelWithText(const QString& text, int64_t style, const QColor& color,
                                  double weight) {
    auto* label = new QANLabel(style, color, weight);
    label->setText(text);
    return label;
}

double QANLabel::lineHeight() const { return QANFont::qan_lineHeightForStyle(fontStyle_); }

void QANLabel::setText(const QString& text) {
    QANTextField::qan_setText(this, text, fontStyle_, textColor_, fontWeight_, alignment_,
                              lineBreakMode_);
    updateGeometry();
}

void QANLabel::updateStyle(int64_t style, const QColor& color, double weight) {
    fontStyle_ = style;
    textColor_ = color;
    fontWeight_ = weight;
    setText(text());
}

void QANLabel::setTextAlignment(int64_t alignment) {
    alignment_ = alignment;
    setText(text());
}

void QANLabel::setLineBreakMode(uint64_t mode) {
    lineBreakMode_ = mode;
    setText(text());
}

void QANLabel::setMaxLines(int64_t lines) {
    maxLines_ = lines;
    QANTextField::setMaximumNumberOfLines(this, lines);
    updateGeometry();
}

QSizeF QANLabel::sizeThatFits(QSizeF proposed) const {
    return QANTextField::qan_sizeForText(text(), fontStyle_, fontWeight_, proposed.width());
}

double QANLabel::fullHeightForWidth(double width) const {
    return sizeThatFits({width, 0}).height();
}

double QANLabel::heightForWidth(double width) const {
    const double full = fullHeightForWidth(width);
    if (maxLines_ >= 1) return std::min(full, lineHeight() * static_cast<double>(maxLines_));
    return full;
}

double QANLabel::heightForLines(int64_t lines) const {
    if (lines <= 0) return 0;
    return lineHeight() * static_cast<double>(lines);
}

int64_t QANLabel::numberOfLinesForWidth(double width) const {
    const double h = lineHeight();
    if (h <= 0) return 1;
    return static_cast<int64_t>(std::ceil(fullHeightForWidth(width) / h));
}

bool QANLabel::exceedsLines(int64_t lines, double width) const {
    if (lines <= 0) return false;
    return fullHeightForWidth(width) > heightForLines(lines) + 2;
}

void QANLabel::sizeToFitWidth() {
    const QSizeF fitted = sizeThatFits({kUnlimitedWidth, 0});
    resize(static_cast<int>(std::ceil(fitted.width())), static_cast<int>(std::ceil(lineHeight())));
}

void QANLabel::sizeToFitHeightWithWidth(double width) {
    resize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(heightForWidth(width))));
}

QSize QANLabel::sizeHint() const {
    const QSizeF fitted = sizeThatFits({kUnlimitedWidth, 0});
    return {static_cast<int>(std::ceil(fitted.width())), static_cast<int>(std::ceil(lineHeight()))};
}

QSize QANLabel::minimumSizeHint() const { return {0, static_cast<int>(std::ceil(lineHeight()))}; }

bool QANLabel::hasHeightForWidth() const { return maxLines_ != 1; }

int QANLabel::heightForWidth(int width) const {
    return static_cast<int>(std::ceil(heightForWidth(static_cast<double>(width))));
}
