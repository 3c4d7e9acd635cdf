#include "LinkedText.h"

#include <QTextCursor>
#include <QTextDocument>

namespace kestrom::dialogs {

QTextDocumentFragment linkedText(const QString& text, const QString& link,
                                 const QTextCharFormat& plain, QTextCharFormat linkFormat,
                                 const QString& href) {
    QTextDocument document;
    QTextCursor cursor(&document);
    const qsizetype at = link.isEmpty() ? -1 : text.indexOf(link);
    if (at < 0) {
        cursor.insertText(text, plain);
    } else {
        linkFormat.setAnchor(true);
        linkFormat.setAnchorHref(href);
        cursor.insertText(text.left(at), plain);
        cursor.insertText(link, linkFormat);
        cursor.insertText(text.mid(at + link.size()), plain);
    }
    cursor.select(QTextCursor::Document);
    return cursor.selection();
}

}  // namespace kestrom::dialogs
