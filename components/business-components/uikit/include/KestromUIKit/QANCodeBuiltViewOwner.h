#pragma once
// Owner of a view built in code on first use (never from an interface file). The view is a
// plain widget of defaultViewSize() unless loadView() is replaced; once placed in a window it
// belongs to its Qt parent, else it is deleted with the owner.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>

class QANCodeBuiltViewOwner : public QObject {
    Q_OBJECT
  public:
    ~QANCodeBuiltViewOwner() override;

    // Loads the view when needed.
    QWidget* view();
    bool isViewLoaded() const { return !view_.isNull(); }
    // Replaces the view (the old one is deleted unless it has a parent).
    void setView(QWidget* view);

  protected:
    explicit QANCodeBuiltViewOwner(QSize defaultViewSize, QObject* parent = nullptr);
    // Creates the view; the default is a plain widget of the default size.
    virtual void loadView();
    // Runs once after the view is loaded.
    virtual void viewDidLoad() {}

  private:
    QSize defaultSize_;
    QPointer<QWidget> view_;
};
