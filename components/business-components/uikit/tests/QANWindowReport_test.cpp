#include "KestromUIKit/QANWindowReport.h"

#include <memory>
#include <string>
#include <vector>

#include <QCloseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include "KestromUIKit/QANViewReport.h"
#include "qan/ui/testing/harness.h"

namespace {

// A window that notes when it closes, in the same log as the reports.
class LoggingWindow : public QWidget {
  public:
    explicit LoggingWindow(std::vector<std::string>& log) : log_(log) {}

  protected:
    void closeEvent(QCloseEvent* event) override {
        log_.push_back("closed");
        QWidget::closeEvent(event);
    }

  private:
    std::vector<std::string>& log_;
};

class WindowButtons : public ::testing::Test {
  protected:
    WindowButtons() : window(log) {
        window.resize(400, 300);
        page = new QWidget(&window);
        for (auto* b : {&close, &mini, &zoom}) *b = new QPushButton(&window);
        report = QANWindowReport::of(&window);
        report->setWr_cardId("card_win");
        report->setWr_closeElementId("btn_close");
        report->setWr_miniElementId("btn_mini");
        report->setWr_zoomElementId("btn_zoom");
        report->setStandardWindowButton(QANWindowReport::Button::Close, close);
        report->setStandardWindowButton(QANWindowReport::Button::Minimize, mini);
        report->setStandardWindowButton(QANWindowReport::Button::Zoom, zoom);
        QANWindowReport::setClickReporter(
            [this](const std::shared_ptr<TWView>& view, bool immediately) {
                log.push_back("report " + view->tk_elementId() + (immediately ? " now" : " later"));
                reported.push_back(view);
            });
        window.show();
    }
    ~WindowButtons() override { QANWindowReport::setClickReporter(nullptr); }

    void withPageView(const char* pageId) {
        QANViewReport::of(page)->setTk_pageId(pageId);
        report->setWr_pageViewBlock([this] { return page; });
    }

    std::vector<std::string> log;
    std::vector<std::shared_ptr<TWView>> reported;
    LoggingWindow window;
    QWidget* page = nullptr;
    QPushButton* close = nullptr;
    QPushButton* mini = nullptr;
    QPushButton* zoom = nullptr;
    QANWindowReport* report = nullptr;
};

TEST_F(WindowButtons, CloseWithoutPageViewClosesAndReportsNothing) {
    report->initOriginButtonReports();
    qan::ui::testing::click(close);
    EXPECT_EQ(log, std::vector<std::string>{"closed"});
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WindowButtons, CloseWithPageViewReportsFirstThenCloses) {
    withPageView("pg_login");
    report->setWr_extraParams([] { return nlohmann::json{{"from", "title_bar"}}; });
    report->initOriginButtonReports();
    qan::ui::testing::click(close);
    EXPECT_EQ(log, (std::vector<std::string>{"report btn_close now", "closed"}));
    ASSERT_EQ(reported.size(), 1u);
    const auto button = QANViewReport::find(close);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->tk_cardId(), "card_win");
    EXPECT_EQ(button->tk_pageView(), QANViewReport::find(page));
    EXPECT_EQ(button->elementParams()["from"], "title_bar");
}

TEST_F(WindowButtons, OwnActionOfAButtonRunsAfterTheReportInsteadOfTheWindows) {
    withPageView("pg_login");
    QObject::connect(mini, &QPushButton::clicked, [this] { log.push_back("own action"); });
    report->initOriginButtonReports();
    report->initOriginButtonReports();  // a second hook changes nothing
    qan::ui::testing::click(mini);
    EXPECT_EQ(log, (std::vector<std::string>{"report btn_mini later", "own action"}));
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(WindowButtons, ZoomWithoutOwnActionZoomsTheWindow) {
    withPageView("pg_login");
    report->initOriginButtonReports();
    qan::ui::testing::click(zoom);
    EXPECT_EQ(log, std::vector<std::string>{"report btn_zoom later"});
    EXPECT_TRUE(window.isMaximized());
}

TEST_F(WindowButtons, PageViewWithoutIdsReportsNothing) {
    report->setWr_pageViewBlock([this] { return page; });  // the page has no ids
    report->initOriginButtonReports();
    qan::ui::testing::click(mini);
    EXPECT_TRUE(reported.empty());
}

TEST_F(WindowButtons, EmptyIdsAreIgnoredAndUnknownIdsLeaveTheButtonAlone) {
    report->setWr_closeElementId("");
    report->setWr_cardId("");
    EXPECT_EQ(report->wr_closeElementId(), "btn_close");
    EXPECT_EQ(report->wr_cardId(), "card_win");
    withPageView("pg");
    QPushButton other(&window);
    report->setupTrackingForWindowButton(&other, "btn_other");
    report->setupTrackingForWindowButton(nullptr, "btn_close");
    qan::ui::testing::click(&other);
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(window.isVisible());
}

TEST_F(WindowButtons, DirectCallPerformsTheActionAfterReporting) {
    withPageView("pg");
    report->initOriginButtonReports();
    report->qan_mainWindowButtonClicked(close, "btn_close");
    EXPECT_EQ(log, (std::vector<std::string>{"report btn_close now", "closed"}));
}

}  // namespace
