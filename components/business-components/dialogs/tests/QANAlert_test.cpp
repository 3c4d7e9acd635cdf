#include "KestromDialogs/QANAlert.h"

#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

#include "KestromDialogs/QANAlertRunException.h"
#include "LogCapture.h"
#include "qan/ui/alert.h"
#include "qan/ui/testing/harness.h"

namespace {

using Text = QANAlert::Text;
namespace testing_ui = qan::ui::testing;

std::vector<QString> titlesOf(const qan::ui::Alert& alert) {
    std::vector<QString> titles;
    for (const QPushButton* button : alert.buttons()) titles.push_back(button->text());
    return titles;
}

// Answers the next modal alert by clicking the button with that title, recording its titles.
void answerNextAlert(const QString& button, std::vector<QString>* seenTitles = nullptr) {
    testing_ui::whenModalShown([button, seenTitles](QWidget* dialog) {
        auto* alert = qobject_cast<qan::ui::Alert*>(dialog);
        ASSERT_NE(alert, nullptr);
        if (seenTitles) *seenTitles = titlesOf(*alert);
        testing_ui::click(testing_ui::findByText<QPushButton>(alert, button));
    });
}

template <typename T>
T waitWithEvents(std::future<T>& future) {
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return future.get();
}

class RunGuard {
  public:
    explicit RunGuard(QANAlert::ModalRun run) { QANAlert::setModalRun(std::move(run)); }
    ~RunGuard() { QANAlert::setModalRun({}); }
};

}  // namespace

TEST(QANAlertBasic, BuildsTextsStyleAndButtons) {
    struct Case {
        int style;
        Text title, message, confirm, cancel;
        qan::ui::Alert::Style expectedStyle;
        QString expectedMessage, expectedInformative;
        std::vector<QString> expectedButtons;
    };
    const Case cases[] = {
        {QANAlertStyleWarning,
         "标题",
         "说明",
         "好",
         "不要",
         qan::ui::Alert::Warning,
         "标题",
         "说明",
         {"好", "不要"}},
        {QANAlertStyleInformational,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         std::nullopt,
         qan::ui::Alert::Informational,
         "",
         "",
         {"确定"}},
        {QANAlertStyleCritical,
         "t",
         std::nullopt,
         "继续",
         std::nullopt,
         qan::ui::Alert::Critical,
         "t",
         "",
         {"继续"}},
    };
    for (const Case& c : cases) {
        auto alert = QANAlert::getBaiscAlert(c.style, c.title, c.message, c.confirm, c.cancel);
        EXPECT_EQ(alert->alertStyle(), c.expectedStyle);
        EXPECT_EQ(alert->messageText(), c.expectedMessage);
        EXPECT_EQ(alert->informativeText(), c.expectedInformative);
        EXPECT_EQ(titlesOf(*alert), c.expectedButtons);
    }
}

TEST(QANAlertClone, KeepsStyleTextsAndButtonOrder) {
    auto alert = QANAlert::getBaiscAlert(QANAlertStyleCritical, "标题", "说明", "是", "否");
    auto copy = QANCloneAlert(*alert);
    EXPECT_NE(copy.get(), alert.get());
    EXPECT_EQ(copy->alertStyle(), qan::ui::Alert::Critical);
    EXPECT_EQ(copy->messageText(), "标题");
    EXPECT_EQ(copy->informativeText(), "说明");
    EXPECT_EQ(titlesOf(*copy), (std::vector<QString>{"是", "否"}));
}

TEST(QANAlertConfirm, AbsentTitlesShowOkAndCancelAndTheAnswerReachesTheCompletion) {
    struct Case {
        QString press;
        bool confirmed;
    };
    for (const Case& c : {Case{"确定", true}, Case{"取消", false}}) {
        LogCapture log;
        std::vector<QString> titles;
        answerNextAlert(c.press, &titles);
        std::optional<bool> answer;
        QANAlert::showConfirmAlertWithStyle(QANAlertStyleWarning, "删除", "确定删除吗？",
                                            std::nullopt, std::nullopt,
                                            [&](bool confirmed) { answer = confirmed; });
        EXPECT_EQ(titles, (std::vector<QString>{"确定", "取消"}));
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.confirmed);
        EXPECT_TRUE(log.contains("showConfirmAlert: title=删除, message=确定删除吗？"));
        EXPECT_TRUE(log.contains(c.confirmed ? "showConfirmAlert: userSelected=YES"
                                             : "showConfirmAlert: userSelected=NO"));
    }
}

TEST(QANAlertShow, PlainAlertsShowOneOkButtonInTheirStyle) {
    struct Case {
        std::function<void()> show;
        qan::ui::Alert::Style style;
    };
    const Case cases[] = {
        {[] { QANAlert::showAlert("提示", "安装完成"); }, qan::ui::Alert::Informational},
        {[] { QANAlert::showAlert(QANAlertStyleCritical, "错误", "安装失败"); },
         qan::ui::Alert::Critical},
    };
    for (const Case& c : cases) {
        std::optional<qan::ui::Alert::Style> shownStyle;
        std::vector<QString> titles;
        testing_ui::whenModalShown([&](QWidget* dialog) {
            auto* alert = qobject_cast<qan::ui::Alert*>(dialog);
            ASSERT_NE(alert, nullptr);
            shownStyle = alert->alertStyle();
            titles = titlesOf(*alert);
            testing_ui::click(alert->buttons().front());
        });
        c.show();
        EXPECT_EQ(shownStyle, c.style);
        EXPECT_EQ(titles, std::vector<QString>{"确定"});
    }
}

TEST(QANAlertConfirm, BackgroundCallerWaitsForTheAnswer) {
    answerNextAlert("确认删除");
    std::packaged_task<bool()> ask([] {
        return QANAlert::showConfirmAlertWithStyle(QANAlertStyleWarning, "删除", "", "确认删除",
                                                   std::nullopt);
    });
    auto answer = ask.get_future();
    std::thread caller(std::move(ask));
    const bool confirmed = waitWithEvents(answer);
    caller.join();
    EXPECT_TRUE(confirmed);
}

TEST(QANAlertConfirm, NoBlockConfirmReturnsAtOnceAndAnswersOffTheGuiThread) {
    QWidget window;
    window.resize(400, 300);
    window.show();
    QApplication::setActiveWindow(&window);

    std::promise<std::pair<bool, bool>> result;  // confirmed, on the GUI thread
    auto answer = result.get_future();
    QANAlert::showNoBlockConfirmAlertWithStyle(
        QANAlertStyleWarning, "退出", "现在退出吗？", std::nullopt, std::nullopt,
        [&](bool confirmed) {
            result.set_value({confirmed, QThread::currentThread() == qApp->thread()});
        });
    qan::ui::Alert* sheet = nullptr;
    for (QWidget* top : testing_ui::visibleTopLevels()) {
        if (auto* alert = qobject_cast<qan::ui::Alert*>(top)) sheet = alert;
    }
    ASSERT_NE(sheet, nullptr) << "the sheet shows before the call returns";
    testing_ui::click(testing_ui::findByText<QPushButton>(sheet, "确定"));
    const auto [confirmed, onGui] = waitWithEvents(answer);
    EXPECT_TRUE(confirmed);
    EXPECT_FALSE(onGui);
}

TEST(QANAlertRunModalSafely, AbsentAlertAnswersCancel) {
    EXPECT_EQ(QANAlert::runModalSafely(nullptr), QANAlertSecondButtonReturn);
}

TEST(QANAlertRunModalSafely, StaleFailureIsRetriedOnceOnAFreshCopy) {
    struct Case {
        const char* what;
        int failures;  // stale failures before a run answers 1000
        int expectedAnswer;
        int expectedRuns;
    };
    const Case cases[] = {
        {"no failure", 0, QANAlertFirstButtonReturn, 1},
        {"one failure, retry answers", 1, QANAlertFirstButtonReturn, 2},
        {"two failures end as not confirmed", 2, QANAlertSecondButtonReturn, 2},
    };
    for (const Case& c : cases) {
        LogCapture log;
        auto alert = QANAlert::getBaiscAlert(QANAlertStyleWarning, "t", "m", "是", "否");
        std::vector<qan::ui::Alert*> runOn;
        std::vector<std::vector<QString>> runTitles;
        RunGuard guard([&](qan::ui::Alert& running) {
            runOn.push_back(&running);
            runTitles.push_back(titlesOf(running));
            if (static_cast<int>(runOn.size()) <= c.failures) {
                throw QANAlertRunException(kQANInternalInconsistencyException,
                                           "NSRemoteView went away");
            }
            return QANAlertFirstButtonReturn;
        });
        EXPECT_EQ(QANAlert::runModalSafely(alert.get()), c.expectedAnswer) << c.what;
        ASSERT_EQ(static_cast<int>(runOn.size()), c.expectedRuns) << c.what;
        EXPECT_EQ(runOn.front(), alert.get()) << c.what;
        if (c.expectedRuns == 2) {
            EXPECT_NE(runOn[1], alert.get()) << c.what;
            EXPECT_EQ(runTitles[1], (std::vector<QString>{"是", "否"})) << c.what;
        }
        std::vector<std::string> errors;
        for (const auto& line : log.lines()) {
            if (line.level == QANMacLogLevelError) errors.push_back(line.message);
        }
        ASSERT_EQ(static_cast<int>(errors.size()), c.failures) << c.what;
        for (int attempt = 1; attempt <= c.failures; ++attempt) {
            EXPECT_EQ(errors[attempt - 1],
                      "NSAlert runModal ViewBridge exception attempt=" + std::to_string(attempt) +
                          " name=NSInternalInconsistencyException reason=NSRemoteView went away")
                << c.what;
        }
    }
}

TEST(QANAlertRunModalSafely, OtherFailuresReachTheCallerWithoutRetry) {
    auto alert = QANAlert::getBaiscAlert(QANAlertStyleWarning, "t", "m", std::nullopt, "否");
    int runs = 0;
    {
        RunGuard guard([&](qan::ui::Alert&) -> int {
            ++runs;
            throw QANAlertRunException("NSGenericException", "NSRemoteView");
        });
        EXPECT_THROW(QANAlert::runModalSafely(alert.get()), QANAlertRunException);
    }
    {
        RunGuard guard([&](qan::ui::Alert&) -> int {
            ++runs;
            throw std::runtime_error("boom");
        });
        EXPECT_THROW(QANAlert::runModalSafely(alert.get()), std::runtime_error);
    }
    EXPECT_EQ(runs, 2);
}

TEST(QANAbortModalIfNeeded, EndsTheRunningModalAlertAsNotConfirmed) {
    QANAbortModalIfNeeded();  // nothing modal: nothing happens
    auto alert = QANAlert::getBaiscAlert(QANAlertStyleWarning, "t", "m", std::nullopt, "取消");
    testing_ui::whenModalShown([](QWidget*) { QANAbortModalIfNeeded(); });
    EXPECT_NE(QANAlert::runModalSafely(alert.get()), QANAlertFirstButtonReturn);
    EXPECT_FALSE(alert->isVisible());
}
