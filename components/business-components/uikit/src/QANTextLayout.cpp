#include "KestromUIKit/QANTextLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QFontMetricsF>
#include <QTextLayout>

namespace QANTextLayout {
namespace {

struct Line {
    int start;
    int length;
    double width;
};

QString withLineSeparators(QString text) {
    text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

std::vector<Line> breakLines(const QString& text, const QFont& font, double width,
                             QTextOption::WrapMode wrap) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(wrap);
    layout.setTextOption(option);
    std::vector<Line> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back({line.textStart(), line.textLength(), line.naturalTextWidth()});
    }
    layout.endLayout();
    return lines;
}

Qt::TextElideMode elideMode(uint64_t lineBreakMode) {
    switch (lineBreakMode) {
        case QANLineBreakByTruncatingHead:
            return Qt::ElideLeft;
        case QANLineBreakByTruncatingMiddle:
            return Qt::ElideMiddle;
        case QANLineBreakByTruncatingTail:
            return Qt::ElideRight;
        default:
            return Qt::ElideNone;
    }
}

double alignedX(const QRectF& rect, double lineWidth, int64_t alignment) {
    switch (alignment) {
        case QANTextAlignmentCenter:
            return rect.left() + (rect.width() - lineWidth) / 2;
        case QANTextAlignmentRight:
            return rect.right() - lineWidth;
        default:
            return rect.left();
    }
}

}  // namespace

QSizeF measure(const QString& text, const QFont& font, double lineHeight, double maxWidth) {
    if (text.isEmpty()) return {0, 0};
    const auto lines = breakLines(withLineSeparators(text), font, maxWidth,
                                  QTextOption::WrapAtWordBoundaryOrAnywhere);
    double widest = 0;
    for (const auto& line : lines) widest = std::max(widest, line.width);
    return {std::ceil(widest), lineHeight * static_cast<double>(lines.size())};
}

void draw(QPainter& painter, const QRectF& rect, const QString& rawText,
          const QANTextAttributes& attributes, int64_t maxLines) {
    if (rawText.isEmpty() || rect.isEmpty()) return;
    const QString text = withLineSeparators(rawText);
    const double h = attributes.maximumLineHeight > 0 ? attributes.maximumLineHeight
                                                      : QFontMetricsF(attributes.font).height();
    const uint64_t mode = attributes.lineBreakMode.value_or(QANLineBreakByTruncatingTail);
    const int64_t alignment = attributes.alignment.value_or(QANTextAlignmentLeft);
    const bool wraps =
        mode == QANLineBreakByWordWrapping || mode == QANLineBreakByCharWrapping || maxLines > 1;
    const auto wrapMode = !wraps ? QTextOption::NoWrap
                          : mode == QANLineBreakByCharWrapping
                              ? QTextOption::WrapAnywhere
                              : QTextOption::WrapAtWordBoundaryOrAnywhere;
    auto lines = breakLines(text, attributes.font, rect.width(), wrapMode);
    if (!wraps && lines.size() > 1) {
        // One line only: the rest of the text joins it so truncation shows that more follows.
        lines = {{0, static_cast<int>(text.size()), std::numeric_limits<double>::max()}};
    }
    const auto fitting =
        std::max<int64_t>(1, static_cast<int64_t>(std::floor(rect.height() / h + 1e-6)));
    const auto limit =
        static_cast<std::size_t>(maxLines > 0 ? std::min(maxLines, fitting) : fitting);
    const bool leftOver = lines.size() > limit;
    if (leftOver) lines.resize(limit);

    const QFontMetricsF metrics(attributes.font);
    painter.save();
    painter.setClipRect(rect);
    painter.setFont(attributes.font);
    painter.setPen(attributes.foregroundColor);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        const Qt::TextElideMode elide = elideMode(mode);
        // A truncating last line holds the rest of the text, so its end shows that more follows.
        const bool takesRest = last && leftOver && elide != Qt::ElideNone;
        QString content = text.mid(lines[i].start, takesRest ? -1 : lines[i].length);
        content.replace(QChar::LineSeparator, QLatin1Char(' '));
        if (content.endsWith(QLatin1Char(' ')) && !takesRest) content.chop(1);
        if (last && elide != Qt::ElideNone &&
            (leftOver || metrics.horizontalAdvance(content) > rect.width()))
            content = metrics.elidedText(content, elide, rect.width());
        const double width = metrics.horizontalAdvance(content);
        const double top = rect.top() + h * static_cast<double>(i);
        // Glyphs are centred in their line: baseline at (h + ascent − descent) / 2.
        const double baseline = top + (h + metrics.ascent() - metrics.descent()) / 2;
        painter.drawText(QPointF(alignedX(rect, width, alignment), baseline), content);
    }
    painter.restore();
}

}  // namespace QANTextLayout
