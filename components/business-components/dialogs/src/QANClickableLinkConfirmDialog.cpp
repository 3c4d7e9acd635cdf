#include "KestromDialogs/QANClickableLinkConfirmDialog.h"

#include <cmath>

#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "KestromDialogs/QANClickableTextView.h"
#include "qan/ui/colors.h"

namespace {

// Text and link colours of the appearance the card reads as.
void recolorForCard(QTextDocument* document, qan::ui::Appearance appearance) {
    const QColor text = qan::ui::systemColor(qan::ui::SystemColor::Label, appearance);
    const QColor link = qan::ui::systemColor(qan::ui::SystemColor::Link, appearance);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setForeground(fragment.charFormat().isAnchor() ? link : text);
            cursor.mergeCharFormat(format);
        }
    }
}

}  // namespace

void QANClickableLinkConfirmDialog::showWithParams(const QANClickableAlertParams& params) {
    auto* dialog = new QANClickableLinkConfirmDialog(params);
    dialog->presentAsSheetOnMainWindow();
    if (!dialog->parent()) {
        delete dialog;  // no window to show it on
    }
}

QANClickableLinkConfirmDialog::QANClickableLinkConfirmDialog(QANClickableAlertParams params,
                                                             QObject* parent)
    : BaseConfirmDialog(parent), params_(std::move(params)) {
    setCompletionHandler([weak = QPointer<QANClickableLinkConfirmDialog>(this)](bool confirmed) {
        if (!weak) return;
        const auto& handler =
            confirmed ? weak->params_.confirmHandler : weak->params_.cancelHandler;
        if (handler) handler();
    });
}

QString QANClickableLinkConfirmDialog::dialogTitleText() const {
    return params_.title.value_or(QString());
}

QString QANClickableLinkConfirmDialog::dialogMessageText() const { return QString(); }

QString QANClickableLinkConfirmDialog::confirmButtonTitle() const {
    return params_.confirmButtonTitle.value_or(QStringLiteral("确定"));
}

QString QANClickableLinkConfirmDialog::cancelButtonTitle() const {
    return params_.cancelButtonTitle.value_or(QStringLiteral("取消"));
}

void QANClickableLinkConfirmDialog::viewDidLoad() {
    const int width = static_cast<int>(std::lround(messageMaxWidth()));
    auto* view = new QANClickableTextView;
    view->setLinkString(QString::fromLatin1(kQANClickableLinkString));
    view->setLinkClickHandler(params_.linkClickHandler);
    QTextCursor(view->document())
        .insertFragment(QANClickableTextView::createAlertAttributedStringWithPreText(
            params_.messageText, params_.linkText, params_.suffixText,
            QString::fromLatin1(kQANClickableLinkString)));
    recolorForCard(view->document(), cardAppearance());
    view->fitToWidth(width);
    messageTextView_ = view;
    replaceMessageView(view);
}
