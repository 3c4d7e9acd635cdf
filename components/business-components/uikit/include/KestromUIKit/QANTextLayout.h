#pragma once
// Lays text out in lines of one fixed height and draws it: the measuring and drawing shared by
// styled labels, so what is measured is what is drawn.

#include <QPainter>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "KestromUIKit/QANTextAttributes.h"

namespace QANTextLayout {

// Word-wrapped at `maxWidth`: (widest line rounded up, lines × lineHeight). Empty text: zero.
QSizeF measure(const QString& text, const QFont& font, double lineHeight, double maxWidth);

// Draws the text from the top of `rect` with the attributes' line height, alignment and
// line-break mode. Wrapping modes wrap; the others keep one line unless `maxLines` is above 1.
// At most `maxLines` lines are drawn (0: as many as fit, at least one); the last drawn line is
// truncated as the mode says when text is left over.
void draw(QPainter& painter, const QRectF& rect, const QString& text,
          const QANTextAttributes& attributes, int64_t maxLines);

}  // namespace QANTextLayout
