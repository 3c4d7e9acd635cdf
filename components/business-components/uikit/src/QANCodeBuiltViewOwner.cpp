#include "KestromUIKit/QANCodeBuiltViewOwner.h"

QANCodeBuiltViewOwner::QANCodeBuiltViewOwner(QSize defaultViewSize, QObject* parent)
    : QObject(parent), defaultSize_(defaultViewSize) {}

QANCodeBuiltViewOwner::~QANCodeBuiltViewOwner() {
    if (view_ && !view_->parentWidget()) delete view_.data();
}

QWidget* QANCodeBuiltViewOwner::view() {
    if (!view_) {
        loadView();
        if (!view_) setView(new QWidget);
        viewDidLoad();
    }
    return view_;
}

void QANCodeBuiltViewOwner::setView(QWidget* view) {
    if (view_ == view) return;
    if (view_ && !view_->parentWidget()) delete view_.data();
    view_ = view;
}

void QANCodeBuiltViewOwner::loadView() {
    auto* plain = new QWidget;
    plain->resize(defaultSize_);
    setView(plain);
}
