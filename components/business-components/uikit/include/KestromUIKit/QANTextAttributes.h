#pragma once
// How a text is drawn: font, colour, a fixed line height and the baseline offset that centres
// the glyphs in it, plus alignment and line-break mode when a text is shown.

#include <cstdint>
#include <optional>

#include <QColor>
#include <QFont>

// Text alignments as the views number them.
enum QANTextAlignment : int64_t {
    QANTextAlignmentLeft = 0,
    QANTextAlignmentCenter = 1,
    QANTextAlignmentRight = 2,
    QANTextAlignmentJustified = 3,
    QANTextAlignmentNatural = 4,
};

// Line-break modes as the views number them.
enum QANLineBreakMode : uint64_t {
    QANLineBreakByWordWrapping = 0,
    QANLineBreakByCharWrapping = 1,
    QANLineBreakByClipping = 2,
    QANLineBreakByTruncatingHead = 3,
    QANLineBreakByTruncatingTail = 4,
    QANLineBreakByTruncatingMiddle = 5,
};

struct QANTextAttributes {
    QFont font;
    QColor foregroundColor;
    double minimumLineHeight = 0;
    double maximumLineHeight = 0;
    double baselineOffset = 0;
    std::optional<int64_t> alignment;
    std::optional<uint64_t> lineBreakMode;
};
