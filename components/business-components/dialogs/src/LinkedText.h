#pragma once
// Text in which the first occurrence of one phrase is a link.

#include <QString>
#include <QTextCharFormat>
#include <QTextDocumentFragment>

namespace kestrom::dialogs {

// `text` in `plain`; the first occurrence of a non-empty `link` in `linkFormat` made an
// anchor to `href`. Without a link, or when it does not occur, the text stays plain.
QTextDocumentFragment linkedText(const QString& text, const QString& link,
                                 const QTextCharFormat& plain, QTextCharFormat linkFormat,
                                 const QString& href);

}  // namespace kestrom::dialogs
