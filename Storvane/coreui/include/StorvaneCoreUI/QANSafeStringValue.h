#pragma once
// Setting a text field's text from a value of any kind without ever failing.
//
//   QANSafeStringValue::qan_safeSetStringValue(label, QVariant(app.name), "未知应用",
//                                              "appName", "DetailHeader");
//
// A missing value shows the fallback, a value that is not text shows its description; each is
// logged with the field name and context (tag "NSTextField+SafeStringValue"). Main thread.

#include <QLabel>
#include <QString>
#include <QVariant>

class QANSafeStringValue {
  public:
    // An invalid QVariant is a missing value.
    static void qan_safeSetStringValue(QLabel* field, const QVariant& value,
                                       const QString& fallbackValue, const QString& fieldName,
                                       const QString& context);
    static void qan_safeSetStringValue(QLabel* field, const QVariant& value,
                                       const QString& fieldName, const QString& context);
    // The field name is the field's object name, else its accessible name, else
    // "TextField_<address>".
    static void qan_safeSetStringValue(QLabel* field, const QVariant& value,
                                       const QString& context);
};
