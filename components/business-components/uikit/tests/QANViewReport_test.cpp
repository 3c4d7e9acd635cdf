#include "KestromUIKit/QANViewReport.h"

#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(QANViewReport, ElementIdSetBeforeTheWindowIsThereAfterJoining) {
    QWidget window;
    auto* view = new QWidget;
    auto record = QANViewReport::of(view);
    record->setTk_elementId("btn_login");
    record->setTk_pageId("pg_login");
    std::vector<QWidget*> moved;
    record->setDidMoveToWindowBlock([&](QWidget* v) { moved.push_back(v); });
    view->setParent(&window);
    EXPECT_EQ(record->tk_elementId(), "btn_login");
    EXPECT_EQ(record->tk_pageId(), "pg_login");
    EXPECT_EQ(moved, std::vector<QWidget*>{view});
    EXPECT_EQ(QANViewReport::find(view), record);
}

TEST(QANViewReport, EmptyIdsAreNotCachedButStillSet) {
    QWidget view;
    auto record = QANViewReport::of(&view);
    record->setTk_elementId("eid");
    record->setTk_elementId("");
    EXPECT_EQ(record->cachedElementId(), "eid");
    EXPECT_EQ(record->tk_elementId(), "");
    EXPECT_FALSE(record->cachedPageId());
}

TEST(QANViewReport, CardAndPageComeFromAncestorsOnJoining) {
    struct Case {
        const char* what;
        const char* elementId;  // "" = none
        const char* ownCard;
        const char* expectedCard;
        const char* expectedPage;
    } const cases[] = {
        {"element inherits card and page", "btn", "", "card_top", "pg_home"},
        {"own card is kept", "btn", "card_own", "card_own", "pg_home"},
        {"no element id: no card, so no page", "", "", "", ""},
        {"own card without element id still takes the page", "", "card_own", "card_own", "pg_home"},
    };
    for (const auto& c : cases) {
        QWidget page;
        QANViewReport::of(&page)->setTk_pageId("pg_home");
        auto* card = new QWidget(&page);
        QANViewReport::of(card)->setTk_cardId("card_top");
        auto* element = new QWidget;
        auto record = QANViewReport::of(element);
        if (*c.elementId) record->setTk_elementId(c.elementId);
        record->setTk_cardId(c.ownCard);
        element->setParent(card);
        EXPECT_EQ(record->tk_cardId().value_or(""), c.expectedCard) << c.what;
        EXPECT_EQ(record->tk_customPageId().value_or(""), c.expectedPage) << c.what;
    }
}

TEST(QANViewReport, CustomPageIdOfAnAncestorServesWhenItHasNoPageId) {
    QWidget page;
    QANViewReport::of(&page)->setTk_customPageId("pg_custom");
    auto* element = new QWidget;
    auto record = QANViewReport::of(element);
    record->setTk_cardId("card");
    element->setParent(&page);
    EXPECT_EQ(record->tk_customPageId(), "pg_custom");
}

TEST(QANViewReport, ChildrenJoinWithTheirAncestor) {
    QWidget window;
    auto* panel = new QWidget;
    auto* button = new QWidget(panel);
    auto record = QANViewReport::of(button);
    record->setTk_elementId("btn");
    int moves = 0;
    record->setDidMoveToWindowBlock([&](QWidget*) { ++moves; });
    QANViewReport::of(&window)->setTk_cardId("card_window");
    panel->setParent(&window);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(record->tk_cardId(), "card_window");
}

TEST(QANViewReport, SetterRulesForCardAndCustomPage) {
    QWidget view;
    auto record = QANViewReport::of(&view);
    record->setTk_cardId("card");
    EXPECT_TRUE(record->tk_elementExposureCallbackEnabled());
    record->setTk_cardId("");
    EXPECT_EQ(record->tk_cardId(), "card");
    record->setTk_customPageId("pg");
    record->setTk_customPageId("");
    EXPECT_FALSE(record->tk_customPageId());
}

TEST(QANViewReport, ReportSourceContext) {
    QWidget bare;
    EXPECT_EQ(QANViewReport::of(&bare)->reportSourceContext(), nlohmann::json::object());

    QWidget pageWidget;
    auto page = QANViewReport::of(&pageWidget);
    page->setTk_customPageId("pg_custom");
    QWidget elementWidget;
    auto element = QANViewReport::of(&elementWidget);
    element->setTk_elementId("btn");
    element->setTk_cardId("card");
    element->setTk_pageView(page);
    EXPECT_EQ(element->reportSourceContext(),
              (nlohmann::json{{"pgid", "pg_custom"}, {"card_id", "card"}, {"eid", "btn"}}));
    page->setTk_pageId("pg_real");
    EXPECT_EQ(element->reportSourceContext()["pgid"], "pg_real");
}

TEST(QANViewReport, ResetExposureLetsTheViewBeExposedAgain) {
    QWidget view;
    auto record = QANViewReport::of(&view);
    record->recordExposure(1000);
    record->resetExposure();
    EXPECT_FALSE(record->lastExposureTime());
}

}  // namespace
