#pragma once
// Text measurement and truncation with an ellipsis, as store labels lay text out: wrapped at
// word boundaries (a word longer than the width anywhere), each line as tall as the font's
// ascent, descent and leading.
//
//   double w = QANTextLayoutUtils::widthForFont("下载", font, 20);
//   QString shown = QANTextLayoutUtils::stringByTruncatingToMaxLines(title, 2, font, 160);

#include <QFont>
#include <QString>

class QANTextLayoutUtils {
  public:
    // The width (rounded up) the text needs within the height; 0 for empty text.
    static double widthForFont(const QString& text, const QFont& font, double height);
    // The height (rounded up) the text needs within the width; 0 for empty text.
    static double heightForFont(const QString& text, const QFont& font, double width);
    // The text shortened with a trailing "…" to fit the lines at the width; empty for 0 lines.
    static QString stringByTruncatingToMaxLines(const QString& text, int maxLines,
                                                const QFont& font, double width);
    // Ascent, descent and leading.
    static double lineHeight(const QFont& font);
};
