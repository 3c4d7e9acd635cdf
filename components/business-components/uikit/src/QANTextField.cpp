#include "KestromUIKit/QANTextField.h"

#include <limits>

#include "KestromUIKit/QANTextLayout.h"
#include "QANTextFieldStyleRecord.h"

namespace {

Qt::Alignment qtAlignment(int64_t alignment) {
    switch (alignment) {
        case QANTextAlignmentCenter:
            return Qt::AlignHCenter | Qt::AlignTop;
        case QANTextAlignmentRight:
            return Qt::AlignRight | Qt::AlignTop;
        case QANTextAlignmentJustified:
            return Qt::AlignJustify | Qt::AlignTop;
        default:
            return Qt::AlignLeft | Qt::AlignTop;
    }
}

void show(QLabel* field, const QString& text, const QANTextAttributes& attributes) {
    auto* record = QANTextFieldStyleRecord::of(field);
    record->shown = attributes;
    record->shownText = text;
    // QLabel's own properties follow too, so layouts and accessibility see the same text.
    field->setFont(attributes.font);
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, attributes.foregroundColor);
    field->setPalette(palette);
    field->setAlignment(qtAlignment(attributes.alignment.value_or(QANTextAlignmentLeft)));
    const auto mode = attributes.lineBreakMode.value_or(QANLineBreakByTruncatingTail);
    field->setWordWrap(mode == QANLineBreakByWordWrapping || mode == QANLineBreakByCharWrapping);
    field->setText(text);
    field->update();
}

}  // namespace

QFont QANTextField::qan_fontForStyle(int64_t style, double weight) {
    const double size = static_cast<double>(style);
    if (weight >= QANFontWeightSemibold) return QANFont::PFSemiboldWithSize(size);
    if (weight >= QANFontWeightMedium) return QANFont::PFMediumWithSize(size);
    return QANFont::PFRegularWithSize(size);
}

void QANTextField::qan_applyText(QLabel* field, const QString& text, int64_t style,
                                 const QColor& color, double weight, int64_t alignment,
                                 uint64_t lineBreakMode) {
    if (!field) return;
    QANTextAttributes attributes =
        QANFont::attributesWithFont(qan_fontForStyle(style, weight), style, color);
    attributes.alignment = alignment;
    attributes.lineBreakMode = lineBreakMode;
    show(field, text, attributes);
}

void QANTextField::qan_configureWithStyle(QLabel* field, int64_t style, const QColor& color,
                                          double weight, int64_t alignment,
                                          uint64_t lineBreakMode) {
    if (!field) return;
    auto& remembered = QANTextFieldStyleRecord::of(field)->style;
    remembered.configured = true;
    remembered.style = style;
    remembered.color = color;
    remembered.weight = weight;
    remembered.alignment = alignment;
    remembered.lineBreakMode = lineBreakMode;
}

void QANTextField::qan_setText(QLabel* field, const QString& text, int64_t style,
                               const QColor& color, double weight, int64_t alignment,
                               uint64_t lineBreakMode) {
    qan_configureWithStyle(field, style, color, weight, alignment, lineBreakMode);
    qan_applyText(field, text, style, color, weight, alignment, lineBreakMode);
}

void QANTextField::qan_applyStyle(QLabel* field, int64_t style, const QColor& color,
                                  double weight) {
    if (!field) return;
    qan_setText(field, field->text(), style, color, weight);
}

void QANTextField::qan_setStringValue(QLabel* field, const QString& text) {
    if (!field) return;
    const QANTextFieldStyle remembered = rememberedStyle(field);
    if (!remembered.configured || !remembered.color) {
        field->setText(text);
        return;
    }
    qan_applyText(field, text, remembered.style.value_or(kDefaultStyle), *remembered.color,
                  remembered.weight.value_or(QANFontWeightRegular),
                  remembered.alignment.value_or(kDefaultAlignment),
                  remembered.lineBreakMode.value_or(kDefaultLineBreakMode));
}

QSizeF QANTextField::qan_sizeForText(const QString& text, int64_t style, double weight,
                                     double maxWidth) {
    if (text.isEmpty()) return {0, 0};
    return QANTextLayout::measure(text, qan_fontForStyle(style, weight),
                                  QANFont::qan_lineHeightForStyle(style), maxWidth);
}

double QANTextField::qan_singleLineHeightForStyle(int64_t style) {
    return QANFont::qan_lineHeightForStyle(style);
}

QANTextFieldStyle QANTextField::rememberedStyle(const QLabel* field) {
    const auto* record = QANTextFieldStyleRecord::find(field);
    return record ? record->style : QANTextFieldStyle{};
}

void QANTextField::setMaximumNumberOfLines(QLabel* field, int64_t lines) {
    if (!field) return;
    QANTextFieldStyleRecord::of(field)->style.maximumNumberOfLines = std::max<int64_t>(0, lines);
    field->update();
}

std::optional<QANTextAttributes> QANTextField::displayedAttributes(const QLabel* field) {
    const auto* record = QANTextFieldStyleRecord::find(field);
    return record ? record->attributesForCurrentText() : std::nullopt;
}
