#include "qan/ui/popover.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace qan::ui {

Popover::Popover(QWidget* content, QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint),
      panel_(new RoundedPanel(this)),
      content_(content) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    panel_->setMaterial(Material::Popover);
    panel_->setCornerRadius(10);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel_);
    auto* inner = new QVBoxLayout(panel_);
    inner->setContentsMargins(0, 0, 0, 0);
    if (content_) inner->addWidget(content_);
}

void Popover::setCornerRadius(double radius) { panel_->setCornerRadius(radius); }

QPoint Popover::placementFor(const QRect& anchor, Edge edge, const QRect& screen) const {
    const QSize size = sizeHint().expandedTo(minimumSize()).expandedTo(this->size());
    const int midX = anchor.x() + anchor.width() / 2;
    const int midY = anchor.y() + anchor.height() / 2;
    auto at = [&](Edge e) {
        switch (e) {
            case Edge::Top:
                return QPoint(midX - size.width() / 2, anchor.top() - spacing_ - size.height());
            case Edge::Bottom:
                return QPoint(midX - size.width() / 2, anchor.bottom() + 1 + spacing_);
            case Edge::Left:
                return QPoint(anchor.left() - spacing_ - size.width(), midY - size.height() / 2);
            case Edge::Right:
                return QPoint(anchor.right() + 1 + spacing_, midY - size.height() / 2);
        }
        return QPoint();
    };
    auto opposite = [](Edge e) {
        switch (e) {
            case Edge::Top:
                return Edge::Bottom;
            case Edge::Bottom:
                return Edge::Top;
            case Edge::Left:
                return Edge::Right;
            case Edge::Right:
                return Edge::Left;
        }
        return e;
    };
    QPoint pos = at(edge);
    if (!screen.isEmpty() && !screen.contains(QRect(pos, size))) {
        const QPoint flipped = at(opposite(edge));
        if (screen.contains(QRect(flipped, size))) pos = flipped;
    }
    return pos;
}

void Popover::showRelativeTo(QWidget* anchor, Edge edge) {
    if (!anchor) return;
    adjustSize();
    const QRect anchorGlobal(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    QScreen* screen = anchor->screen() ? anchor->screen() : QGuiApplication::primaryScreen();
    move(placementFor(anchorGlobal, edge, screen ? screen->availableGeometry() : QRect()));
    show();
}

void Popover::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (event->isAccepted()) emit closed();
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace qan::ui
