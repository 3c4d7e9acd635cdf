#include "qan/ui/main_queue.h"

#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include "qan/dispatch/main_loop.h"
#include "qan/dispatch/serial_queue.h"
#include "qan/ui/testing/harness.h"

namespace {
using qan::dispatch::mainQueue;

TEST(MainQueueOnQt, TasksFromOtherThreadsRunOnTheGuiThreadInOrder) {
    std::vector<int> order;
    std::vector<bool> onGuiThread;
    {
        qan::dispatch::SerialQueue worker;
        for (int i = 0; i < 3; ++i)
            worker.async([&, i] {
                mainQueue().async([&, i] {
                    order.push_back(i);
                    onGuiThread.push_back(QThread::currentThread() == qApp->thread() &&
                                          mainQueue().isCurrent());
                });
            });
    }  // the worker has posted everything once it is gone
    EXPECT_TRUE(order.empty());
    qan::ui::testing::processEvents();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(onGuiThread, (std::vector<bool>{true, true, true}));
}

TEST(MainQueueOnQt, RunsInsideTheQtEventLoop) {
    bool ran = false;
    mainQueue().async([&] {
        ran = true;
        QCoreApplication::exit(0);
    });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(ran);
}

TEST(MainQueueOnQt, UnbindAndBindAgain) {
    qan::ui::unbindMainQueueFromQt();
    bool ran = false;
    mainQueue().async([&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);  // waits in the own loop
    EXPECT_TRUE(qan::ui::bindMainQueueToQt());
    qan::ui::testing::processEvents();
    EXPECT_TRUE(ran);
}

}  // namespace
