#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacUpdater/CustomSilentMarketUserDriver.h"
#include "QANMacUpdater/QANUpdater.h"
#include "QANMacUpdater/QANUpgradeDelegate.h"

namespace {

// Answers what it is told to and remembers what reached it.
class RecordingDelegate : public QANExternalUpgradeDelegate {
  public:
    std::optional<bool> mayPerformUpdateCheck(QANUpdater& u, uint64_t kind, QANError*) override {
        updaters.push_back(&u);
        kinds.push_back(kind);
        return answer;
    }
    void didFindValidUpdate(QANUpdater& u, const QANAppcastItem& item) override {
        updaters.push_back(&u);
        items.push_back(item);
    }
    std::optional<bool> shouldPostponeRelaunchForUpdate(QANUpdater&, const QANAppcastItem&,
                                                        std::function<void()>) override {
        return answer;
    }
    std::optional<bool> willInstallUpdateOnQuit(QANUpdater&, const QANAppcastItem&,
                                                std::function<void()>) override {
        return answer;
    }
    void didFinishStartWithError(QANUpdater&, const std::optional<QANError>&) override {
        events.push_back("forwarded start");
    }
    bool showReadyToInstallAndRelaunch(std::function<void()> install) override {
        if (!takesReadyBlock) return false;
        install();
        return true;
    }

    std::optional<bool> answer;
    bool takesReadyBlock = false;
    std::vector<QANUpdater*> updaters;
    std::vector<uint64_t> kinds;
    std::vector<QANAppcastItem> items;
    std::vector<std::string> events;
};

struct Bridge {
    std::shared_ptr<QANUpdater> updater = QANUpdater::create();
    std::shared_ptr<LoderoUpgrader> sdk = LoderoUpgrader::create();
    std::shared_ptr<RecordingDelegate> external = std::make_shared<RecordingDelegate>();
    QANUpgradeDelegate bridge;
    Bridge() {
        bridge.setUpgrader(updater);
        bridge.setExternalDelegate(external);
    }
};

TEST(QANUpgradeDelegate, HandsTheCheckKindClampedAndTheTargetsUpdater) {
    struct Case {
        SUUpdateCheck kind;
        uint64_t forwarded;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {5, 3}, {std::numeric_limits<uint64_t>::max(), 3}};
    Bridge b;
    for (const auto& c : cases) {
        b.external->kinds.clear();
        b.bridge.mayPerformUpdateCheck(*b.sdk, c.kind, nullptr);
        EXPECT_EQ(b.external->kinds, std::vector<uint64_t>{c.forwarded}) << c.kind;
    }
    EXPECT_EQ(b.external->updaters.back(), b.updater.get());

    const SUAppcastItem item{"2.0.1", "2.0", "https://example.invalid/u.zip", 42, "beta"};
    b.bridge.didFindValidUpdate(*b.sdk, item);
    EXPECT_EQ(b.external->items, std::vector<QANAppcastItem>{QANAppcastItem::from(item)});
    EXPECT_EQ(b.external->items[0].contentLength, 42u);
}

TEST(QANUpgradeDelegate, AnsweringEventsFallBackToTheirDefaults) {
    const SUAppcastItem item;
    struct Case {
        const char* what;
        bool withDelegate;
        std::optional<bool> answer;
        bool may, postpone, onQuit;
    } cases[] = {
        {"no delegate", false, std::nullopt, true, false, false},
        {"delegate that does not answer", true, std::nullopt, true, false, false},
        {"delegate answering no", true, false, false, false, false},
        {"delegate answering yes", true, true, true, true, true},
    };
    for (const auto& c : cases) {
        Bridge b;
        b.external->answer = c.answer;
        if (!c.withDelegate) b.bridge.setExternalDelegate({});
        EXPECT_EQ(b.bridge.mayPerformUpdateCheck(*b.sdk, 0, nullptr), c.may) << c.what;
        EXPECT_EQ(b.bridge.shouldPostponeRelaunchForUpdate(*b.sdk, item, [] {}), c.postpone)
            << c.what;
        EXPECT_EQ(b.bridge.willInstallUpdateOnQuit(*b.sdk, item, [] {}), c.onQuit) << c.what;
    }
}

TEST(QANUpgradeDelegate, StartEndRunsTheFinishBlockBeforeForwarding) {
    Bridge b;
    b.bridge.setOnDidFinishStart(
        [&](const std::optional<QANError>&) { b.external->events.push_back("finish block"); });
    b.bridge.didFinishStartWithError(*b.sdk, std::nullopt);
    EXPECT_EQ(b.external->events, (std::vector<std::string>{"finish block", "forwarded start"}));

    // A dropped updater no longer receives events.
    b.updater.reset();
    b.external->kinds.clear();
    b.bridge.mayPerformUpdateCheck(*b.sdk, 1, nullptr);
    EXPECT_TRUE(b.external->kinds.empty());
}

TEST(CustomSilentMarketUserDriver, RepliesSilentlyAndInstallsOnlyWhenTheDelegateSaysSo) {
    CustomSilentMarketUserDriver driver;
    std::optional<std::pair<bool, bool>> permission;
    driver.showUpdatePermissionRequest([&](bool a, bool b) { permission = {a, b}; });
    EXPECT_EQ(permission, std::make_pair(true, false));

    struct FoundCase {
        int64_t action;
    } found[] = {{1}, {0}};
    for (const auto& c : found) {
        driver.setAction(c.action);
        std::optional<int64_t> reply;
        driver.showUpdateFound({}, 2, [&](SUUserUpdateChoice choice) { reply = choice; });
        EXPECT_EQ(reply, c.action);
    }

    struct ReadyCase {
        const char* what;
        bool withDelegate, takesBlock;
        std::optional<int64_t> reply;
    } ready[] = {{"no delegate", false, false, std::nullopt},
                 {"delegate without the operation", true, false, std::nullopt},
                 {"delegate that lets it install", true, true, 1}};
    for (const auto& c : ready) {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->takesReadyBlock = c.takesBlock;
        driver.setDelegate(c.withDelegate ? delegate : nullptr);
        std::optional<int64_t> reply;
        driver.showReadyToInstallAndRelaunch([&](SUUserUpdateChoice choice) { reply = choice; });
        EXPECT_EQ(reply, c.reply) << c.what;
    }
}

}  // namespace
