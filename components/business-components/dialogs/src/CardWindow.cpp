#include "CardWindow.h"

#include <QDialog>
#include <QVBoxLayout>
#include <QWidget>

namespace kestrom::dialogs {
namespace {

void holdCard(QWidget* window, QWidget* card) {
    window->setAttribute(Qt::WA_TranslucentBackground);
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(card);
}

}  // namespace

QDialog* makeCardDialog(QWidget* card) {
    auto* dialog = new QDialog(nullptr, Qt::Dialog | Qt::FramelessWindowHint);
    holdCard(dialog, card);
    return dialog;
}

QWidget* makeCardWindow(QWidget* card, bool floating) {
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    if (floating) flags |= Qt::WindowStaysOnTopHint;
    auto* window = new QWidget(nullptr, flags);
    holdCard(window, card);
    return window;
}

}  // namespace kestrom::dialogs
