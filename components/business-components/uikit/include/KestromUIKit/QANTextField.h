#pragma once
// A text style remembered by a text label and applied again to every text later set on it.
//
//   QANTextField::qan_setText(label, "登录失败", 14, Qt::white);   // remember and show
//   label->setText("重新登录");                                     // still style 14, white
//
// Works on any QLabel: the remembered style lives in a small object owned by the label, which
// also draws the label's current text while the label is configured and a colour is set.
// A label that was never configured keeps QLabel's own drawing. Main thread only.

#include <cstdint>
#include <optional>

#include <QColor>
#include <QLabel>
#include <QSizeF>
#include <QString>

#include "KestromUIKit/QANFont.h"

// The values remembered on a label; a value never set is nullopt and its default is used.
struct QANTextFieldStyle {
    bool configured = false;
    std::optional<int64_t> style;           // default 14
    std::optional<QColor> color;            // no default: without it the label draws itself
    std::optional<double> weight;           // default regular
    std::optional<int64_t> alignment;       // default 0 (left)
    std::optional<uint64_t> lineBreakMode;  // default 4 (truncate at the tail)
    int64_t maximumNumberOfLines = 0;       // the field's own limit; 0 = none
};

class QANTextField {
  public:
    static constexpr int64_t kDefaultStyle = 14;
    static constexpr int64_t kDefaultAlignment = QANTextAlignmentLeft;
    static constexpr uint64_t kDefaultLineBreakMode = QANLineBreakByTruncatingTail;

    // Remember only.
    static void qan_configureWithStyle(QLabel* field, int64_t style, const QColor& color,
                                       double weight, int64_t alignment = kDefaultAlignment,
                                       uint64_t lineBreakMode = kDefaultLineBreakMode);
    // Remember and show.
    static void qan_setText(QLabel* field, const QString& text, int64_t style, const QColor& color,
                            double weight = QANFontWeightRegular,
                            int64_t alignment = kDefaultAlignment,
                            uint64_t lineBreakMode = kDefaultLineBreakMode);
    // Show without remembering.
    static void qan_applyText(QLabel* field, const QString& text, int64_t style,
                              const QColor& color, double weight, int64_t alignment,
                              uint64_t lineBreakMode);
    // Show the current text again in a new style (remembered, with alignment and line-break
    // mode back at their defaults).
    static void qan_applyStyle(QLabel* field, int64_t style, const QColor& color, double weight);
    // Sets the string; a configured field with a remembered colour shows it in its style.
    static void qan_setStringValue(QLabel* field, const QString& text);

    // Font by threshold of the weight (≥ semibold, ≥ medium, else regular).
    static QFont qan_fontForStyle(int64_t style, double weight);
    static QSizeF qan_sizeForText(const QString& text, int64_t style, double weight,
                                  double maxWidth);
    static double qan_singleLineHeightForStyle(int64_t style);

    // What the field remembers (an unconfigured field gives the empty record).
    static QANTextFieldStyle rememberedStyle(const QLabel* field);
    // The field's own maximum number of lines (0: no limit).
    static void setMaximumNumberOfLines(QLabel* field, int64_t lines);
    // The attributes the field's text is drawn with now; nullopt when QLabel draws it itself.
    static std::optional<QANTextAttributes> displayedAttributes(const QLabel* field);
};
