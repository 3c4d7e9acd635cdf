#pragma once
// The style a label remembers, owned by the label; while the label is configured and has a
// colour it draws the label's current text in that style in place of QLabel's own drawing.

#include <QEvent>
#include <QLabel>
#include <QObject>

#include "KestromUIKit/QANTextField.h"

class QANTextFieldStyleRecord : public QObject {
  public:
    static QANTextFieldStyleRecord* of(QLabel* field);  // created on first use
    static const QANTextFieldStyleRecord* find(const QLabel* field);

    QANTextFieldStyle style;
    // The text last shown with attributes, and those attributes (also for a show that does
    // not remember).
    QString shownText;
    std::optional<QANTextAttributes> shown;

    // What the label's current text is drawn with: the attributes of the last show while the
    // text is still that one, else the remembered style when configured with a colour, else
    // nothing (QLabel draws it).
    std::optional<QANTextAttributes> attributesForCurrentText() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit QANTextFieldStyleRecord(QLabel* field);
    QLabel* field_;
};
