#include "StorvaneCoreUI/QANTextLayoutUtils.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace {

// Stands for "unconstrained": large, yet far from where Qt's arithmetic overflows.
constexpr double kUnconstrained = 1.0e7;
const QString kEllipsis = QStringLiteral("…");

struct Extent {
    double width = 0;
    double height = 0;
};

// Word-wrapped layout within `width`, lines with leading, stopping below `height`.
Extent layOut(const QString& text, const QFont& font, double width, double height) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    Extent extent;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        if (extent.height > 0 && extent.height + line.height() > height) break;
        extent.height += line.height();
        extent.width = std::max(extent.width, line.naturalTextWidth());
    }
    layout.endLayout();
    return extent;
}

QString trimmed(const QString& text) { return text.trimmed(); }

}  // namespace

double QANTextLayoutUtils::widthForFont(const QString& text, const QFont& font, double height) {
    if (text.isEmpty()) return 0;
    return std::ceil(layOut(text, font, kUnconstrained, std::max(height, 1.0)).width);
}

double QANTextLayoutUtils::heightForFont(const QString& text, const QFont& font, double width) {
    if (text.isEmpty()) return 0;
    return std::ceil(layOut(text, font, std::max(width, 1.0), kUnconstrained).height);
}

double QANTextLayoutUtils::lineHeight(const QFont& font) {
    const QFontMetricsF metrics(font);
    return metrics.ascent() + metrics.descent() + metrics.leading();
}

QString QANTextLayoutUtils::stringByTruncatingToMaxLines(const QString& text, int maxLines,
                                                         const QFont& font, double width) {
    if (maxLines <= 0 || text.isEmpty()) return QString();
    if (maxLines == 1) {
        if (widthForFont(text, font, 20) <= width) return text;
        const double available = width - widthForFont(kEllipsis, font, 20);
        int low = 1;
        int high = static_cast<int>(text.size());
        int best = 0;
        while (low <= high) {
            const int mid = (low + high + 1) / 2;
            if (widthForFont(text.left(mid), font, 20) <= available) {
                best = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        if (best == 0) return kEllipsis;
        return trimmed(text.left(best)) + kEllipsis;
    }

    const double line = lineHeight(font);
    auto linesOf = [&](const QString& candidate) {
        return static_cast<int>(std::floor(heightForFont(candidate, font, width) / line));
    };
    if (linesOf(text) <= maxLines) return text;
    int low = 0;
    int high = static_cast<int>(text.size()) - 1;
    int best = 0;
    while (low < high) {
        const int mid = (low + high) / 2;
        if (linesOf(text.left(mid)) <= maxLines) {
            best = mid;
            low = mid + 1;
        } else {
            high = mid;
        }
    }
    const QString prefix = trimmed(text.left(best));
    const QString candidate = prefix + kEllipsis;
    if (linesOf(candidate) <= maxLines) return candidate;
    if (prefix.size() > 3) return trimmed(prefix.left(prefix.size() - 3)) + kEllipsis;
    return prefix;
}
