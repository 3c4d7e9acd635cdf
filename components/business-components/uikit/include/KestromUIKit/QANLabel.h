#pragma once
// A non-editable text label with a text style, colour, weight, alignment, line-break mode and
// a line limit, plus measuring that matches its drawing (heights are whole line heights).
//
//   auto* title = QANLabel::labelWithText("环境检测", 18, textColor, QANFontWeightMedium);
//   title->setMaxLines(2);
//   title->sizeToFitHeightWithWidth(320);

#include <cstdint>

#include <QColor>
#include <QLabel>
#include <QSizeF>

#include "KestromUIKit/QANTextField.h"

class QANLabel : public QLabel {
    Q_OBJECT
  public:
    // Style 14, regular, the desktop's label colour.
    explicit QANLabel(QWidget* parent = nullptr);
    QANLabel(int64_t style, const QColor& color, double weight, QWidget* parent = nullptr);

    static QANLabel* labelWithStyle(int64_t style, const QColor& color,
                                    double weight = QANFontWeightRegular);
    static QANLabel* labelWithText(const QString& text, int64_t style, const QColor& color,
                                   double weight = QANFontWeightRegular);

    int64_t fontStyle() const { return fontStyle_; }
    double fontWeight() const { return fontWeight_; }
    QColor qan_textColor() const { return textColor_; }
    int64_t currentAlignment() const { return alignment_; }
    uint64_t currentLineBreakMode() const { return lineBreakMode_; }
    int64_t maxLines() const { return maxLines_; }
    double lineHeight() const;

    // Shows the text in the label's style and remembers that style on the label.
    void setText(const QString& text);
    void updateStyle(int64_t style, const QColor& color, double weight);
    void setTextAlignment(int64_t alignment);
    void setLineBreakMode(uint64_t mode);
    // Also the field's own maximum number of lines.
    void setMaxLines(int64_t lines);

    QSizeF sizeThatFits(QSizeF proposed) const;
    double heightForWidth(double width) const;
    double fullHeightForWidth(double width) const;
    double heightForLines(int64_t lines) const;
    int64_t numberOfLinesForWidth(double width) const;
    bool exceedsLines(int64_t lines, double width) const;
    void sizeToFitWidth();
    void sizeToFitHeightWithWidth(double width);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

  private:
    void setUp();

    int64_t fontStyle_ = QANTextField::kDefaultStyle;
    double fontWeight_ = QANFontWeightRegular;
    QColor textColor_;
    int64_t alignment_ = QANTextField::kDefaultAlignment;
    uint64_t lineBreakMode_ = QANTextField::kDefaultLineBreakMode;
    int64_t maxLines_ = 1;
};
