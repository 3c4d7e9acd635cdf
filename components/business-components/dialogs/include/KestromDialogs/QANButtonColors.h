#pragma once
// Colours of the dialogs' borderless pill buttons. Text colour, background and corner radius
// are kept on the button, so a hover can swap the background and keep the rest.
//
//   QANSetButtonColors(button, Qt::white, qan::ui::rgba(0, 128, 255));
//   QANSetButtonBackground(button, hoverColour);            // text colour stays
//   QANSetButtonCornerRadius(button, button->height() / 2.0);

#include <QColor>

class QPushButton;

void QANSetButtonColors(QPushButton* button, const QColor& text, const QColor& background);
void QANSetButtonBackground(QPushButton* button, const QColor& background);
void QANSetButtonTextColor(QPushButton* button, const QColor& text);
void QANSetButtonCornerRadius(QPushButton* button, double radius);

QColor QANButtonBackground(const QPushButton* button);
QColor QANButtonTextColor(const QPushButton* button);
