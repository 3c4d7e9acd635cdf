#pragma once
// The report ids of one widget: page id, element id, card id, custom page id and the
// exposure callback the exposure SDK reads, kept for the widget's life.
//
//   QANViewReport::of(page)->setTk_pageId("pg_login");
//   auto button = QANViewReport::of(loginButton);
//   button->setTk_elementId("btn_login");       // kept even before the button is in a window
//   nlohmann::json source = button->reportSourceContext();   // {"pgid": ..., "eid": ...}
//
// Element and page ids set before a widget is placed in a window are set again when it joins
// one, and an element then takes the card and page of its ancestors. A widget joins a window
// when it gets a parent (it and every widget under it) or, for a top-level widget, when it is
// first shown. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

#include "KestromReport/QANReportView.h"

class QANViewReport : public QANReportView, public std::enable_shared_from_this<QANViewReport> {
  public:
    using DidMoveToWindowBlock = std::function<void(QWidget* view)>;

    // The record of a widget, made on first use; nullptr for a missing widget.
    static std::shared_ptr<QANViewReport> of(QWidget* view);
    // The record when one was made; never makes one.
    static std::shared_ptr<QANViewReport> find(const QWidget* view);

    QWidget* view() const { return view_; }

    // A non-empty id is also cached, to be set again when the widget joins a window.
    void setTk_elementId(const std::string& elementId) override;
    void setTk_pageId(const std::string& pageId) override;
    std::optional<std::string> cachedElementId() const { return cachedElementId_; }
    std::optional<std::string> cachedPageId() const { return cachedPageId_; }

    // Runs with the widget each time it joins a window; nullptr clears it.
    void setDidMoveToWindowBlock(DidMoveToWindowBlock block) {
        didMoveToWindow_ = std::move(block);
    }

    void collect() override;
    // An element (a widget with a cached element id) without a card id takes the nearest
    // ancestor's non-empty card id.
    void collectCardId();
    // A widget with a card id takes the nearest ancestor's page id (or its custom page id) as
    // its custom page id.
    void collectPageId();
    // After collect(): "pgid", "card_id" and "eid", each only when non-empty.
    nlohmann::json reportSourceContext();
    // Asks the exposure SDK to expose the widget again.
    void resetExposure();

    // The steps of joining a window; called when the widget joins one.
    void viewDidMoveToWindow();

    explicit QANViewReport(QWidget* view);

  private:
    QPointer<QWidget> view_;
    std::optional<std::string> cachedElementId_;
    std::optional<std::string> cachedPageId_;
    DidMoveToWindowBlock didMoveToWindow_;
};
