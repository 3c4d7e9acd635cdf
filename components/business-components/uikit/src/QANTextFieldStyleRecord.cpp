#include "QANTextFieldStyleRecord.h"

#include <QPainter>

#include "KestromUIKit/QANTextLayout.h"

namespace {
constexpr const char* kRecordName = "qan.textfield.style";
}

QANTextFieldStyleRecord::QANTextFieldStyleRecord(QLabel* field) : QObject(field), field_(field) {
    setObjectName(QLatin1String(kRecordName));
    field->installEventFilter(this);
}

QANTextFieldStyleRecord* QANTextFieldStyleRecord::of(QLabel* field) {
    if (auto* existing = const_cast<QANTextFieldStyleRecord*>(find(field))) return existing;
    return new QANTextFieldStyleRecord(field);
}

const QANTextFieldStyleRecord* QANTextFieldStyleRecord::find(const QLabel* field) {
    if (!field) return nullptr;
    return static_cast<const QANTextFieldStyleRecord*>(
        field->findChild<QObject*>(QLatin1String(kRecordName), Qt::FindDirectChildrenOnly));
}

std::optional<QANTextAttributes> QANTextFieldStyleRecord::attributesForCurrentText() const {
    if (shown && field_->text() == shownText) return shown;
    if (style.configured && style.color) {
        const int64_t s = style.style.value_or(QANTextField::kDefaultStyle);
        QANTextAttributes attributes = QANFont::attributesWithFont(
            QANTextField::qan_fontForStyle(s, style.weight.value_or(QANFontWeightRegular)), s,
            *style.color);
        attributes.alignment = style.alignment.value_or(QANTextField::kDefaultAlignment);
        attributes.lineBreakMode =
            style.lineBreakMode.value_or(QANTextField::kDefaultLineBreakMode);
        return attributes;
    }
    return std::nullopt;
}

bool QANTextFieldStyleRecord::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_ || event->type() != QEvent::Paint)
        return QObject::eventFilter(watched, event);
    const auto attributes = attributesForCurrentText();
    if (!attributes) return false;
    QPainter painter(field_);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QANTextLayout::draw(painter, field_->contentsRect(), field_->text(), *attributes,
                        style.maximumNumberOfLines);
    return true;
}
