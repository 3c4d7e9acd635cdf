#include "tarn/comm/thread_queue.h"

#include <future>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

std::promise<std::string>* g_result = nullptr;

void WithArgument(void* arg) { g_result->set_value(*static_cast<std::string*>(arg)); }
void WithoutArgument() { g_result->set_value("no param"); }

struct Target {
    std::promise<std::string> result;
    void Run(std::shared_ptr<std::string> object) { result.set_value(*object); }
};

TEST(ThreadQueue, RunsFunctionsInTheBackground) {
    std::string argument = "arg";
    struct Case {
        bool (*run)(std::string*);
        const char* expected;
    };
    const Case cases[] = {
        {[](std::string* arg) { return RunWithTarget(&WithArgument, arg); }, "arg"},
        {[](std::string*) { return RunWithTargetNoParam(&WithoutArgument); }, "no param"},
    };
    for (const Case& c : cases) {
        std::promise<std::string> result;
        std::future<std::string> done = result.get_future();
        g_result = &result;
        ASSERT_TRUE(c.run(&argument));
        EXPECT_EQ(done.get(), c.expected);
        g_result = nullptr;
    }
}

TEST(ThreadQueue, HoldsTargetAndObjectUntilTheCallRan) {
    auto target = std::make_shared<Target>();
    std::future<std::string> done = target->result.get_future();
    ASSERT_TRUE(
        ThreadQueue::RunWithTarget(target, &Target::Run, std::make_shared<std::string>("object")));
    std::weak_ptr<Target> weak = target;
    target.reset();
    EXPECT_EQ(done.get(), "object");
}

TEST(ThreadQueue, RefusesMissingWork) {
    EXPECT_FALSE(RunWithTarget(nullptr, nullptr));
    EXPECT_FALSE(RunWithTargetNoParam(nullptr));
    EXPECT_FALSE(ThreadQueue::RunWithTarget(std::shared_ptr<Target>(), &Target::Run,
                                            std::make_shared<std::string>("x")));
}

}  // namespace
