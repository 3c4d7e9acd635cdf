#pragma once
// Report ids of a window and click reports of its close, minimise and zoom buttons.
//
//   auto* report = QANWindowReport::of(loginWindow);
//   report->setWr_cardId("card_login");
//   report->setWr_closeElementId("btn_close");
//   report->setWr_pageViewBlock([page] { return page; });
//   report->setStandardWindowButton(QANWindowReport::Button::Close, closeButton);
//   report->initOriginButtonReports();
//
// Windows here draw their own title-bar buttons (a window manager's buttons cannot be watched
// one by one); the window names them with setStandardWindowButton(). A click on a hooked
// button is reported first (only when the page view has a page id), then the button's own
// action runs, or, when it had none when first hooked, the window closes, minimises or zooms.
// Main thread only.

#include <functional>
#include <memory>
#include <string>

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <nlohmann/json.hpp>

class TWView;

class QANWindowReport : public QObject {
    Q_OBJECT
  public:
    enum class Button { Close, Minimize, Zoom };
    using ExtraParamsBlock = std::function<nlohmann::json()>;
    using PageViewBlock = std::function<QWidget*()>;
    using ClickReporter =
        std::function<void(const std::shared_ptr<TWView>& view, bool immediately)>;

    // The window's record, made on first use and owned by the window; nullptr for none.
    static QANWindowReport* of(QWidget* window);

    // Where click reports go; the default is QANJXDataReporter().reportClickEventWithView.
    // An empty function restores the default.
    static void setClickReporter(ClickReporter reporter);

    // Empty values are ignored.
    std::string wr_cardId() const { return cardId_; }
    void setWr_cardId(const std::string& cardId);
    std::string wr_closeElementId() const { return closeElementId_; }
    void setWr_closeElementId(const std::string& elementId);
    std::string wr_miniElementId() const { return miniElementId_; }
    void setWr_miniElementId(const std::string& elementId);
    std::string wr_zoomElementId() const { return zoomElementId_; }
    void setWr_zoomElementId(const std::string& elementId);
    // nullptr clears them.
    void setWr_extraParams(ExtraParamsBlock block) { extraParams_ = std::move(block); }
    void setWr_pageViewBlock(PageViewBlock block) { pageView_ = std::move(block); }

    void setStandardWindowButton(Button type, QAbstractButton* button);
    QAbstractButton* standardWindowButton(Button type) const;

    // Hooks the three standard buttons with their element ids; set the ids first.
    void initOriginButtonReports();
    // Nothing for a missing button or an empty id, or an id that is none of the three.
    void setupTrackingForWindowButton(QAbstractButton* button, const std::string& elementId);
    // Reports the click (when the page view has an id), then performs the button's action.
    void qan_mainWindowButtonClicked(QAbstractButton* button, const std::string& elementId);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit QANWindowReport(QWidget* window);
    void reportClick(QAbstractButton* button, const std::string& elementId);
    void performWindowAction(const std::string& elementId);
    std::string elementIdOf(const QAbstractButton* button) const;

    QPointer<QWidget> window_;
    std::string cardId_;
    std::string closeElementId_;
    std::string miniElementId_;
    std::string zoomElementId_;
    ExtraParamsBlock extraParams_;
    PageViewBlock pageView_;
    QPointer<QAbstractButton> buttons_[3];
};
