#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QTableView>
#include <QWidget>
#include <gtest/gtest.h>

#include "../src/EnvironmentRows.h"
#include "KestromWindows/QANEnvironmentCheckHelper.h"
#include "KestromWindows/QANEnvironmentCheckWindowController.h"
#include "qan/testsupport/test_root.h"
#include "qan/ui/appearance.h"
#include "qan/ui/colors.h"
#include "qan/ui/testing/harness.h"

using kestrom::windows::EnvironmentItem;

namespace {

struct Battery {
    std::string folder;
    int capacity;
    std::string status;
};

// A machine whose /sys holds only the given power sources (and mains power when `onMains`).
class FakeMachine {
  public:
    FakeMachine() { std::filesystem::create_directories(root_.path() / "fs"); }

    void setPower(const std::vector<Battery>& batteries, bool onMains) {
        auto supply = root_.path() / "fs/sys/class/power_supply";
        std::filesystem::remove_all(supply);
        std::filesystem::create_directories(supply);
        if (onMains) {
            write(supply / "AC/type", "Mains");
            write(supply / "AC/online", "1");
        }
        for (const auto& battery : batteries) {
            write(supply / battery.folder / "type", "Battery");
            write(supply / battery.folder / "capacity", std::to_string(battery.capacity));
            write(supply / battery.folder / "status", battery.status);
        }
    }

    const SystemInfo& info() const { return info_; }

  private:
    static void write(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text << "\n";
    }

    SystemInfoSource source() const {
        SystemInfoSource source;
        source.root = root_.path() / "fs";
        source.machine = [] { return std::string("x86_64"); };
        source.hostname = [] { return std::optional<std::string>("bench-host"); };
        source.now = [] { return int64_t{1700000000}; };
        return source;
    }

    qan::testsupport::TestRoot root_;
    SystemInfo info_{source()};
};

const std::vector<std::string> kFixedTitles = {
    "操作系统", "主机名",   "CPU型号",  "CPU核心数", "GPU型号",    "GPU驱动",  "GPU类型",
    "内存空间", "磁盘空间", "主板厂商", "主板型号",  "主板序列号", "启动时间", "运行时长"};

std::vector<std::string> titlesOf(const std::vector<EnvironmentItem>& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) titles.push_back(item.title);
    return titles;
}

struct PowerCase {
    const char* name;
    std::vector<Battery> batteries;
    bool onMains;
    std::vector<EnvironmentItem> expectedBatteryRows;
};

void PrintTo(const PowerCase& c, std::ostream* out) { *out << c.name; }

class EnvironmentRowsPower : public testing::TestWithParam<PowerCase> {};

TEST_P(EnvironmentRowsPower, FixedRowsThenOneRowPerPowerSource) {
    const auto& param = GetParam();
    FakeMachine machine;
    machine.setPower(param.batteries, param.onMains);
    auto items = kestrom::windows::environmentItems(machine.info());

    ASSERT_EQ(items.size(), kFixedTitles.size() + param.expectedBatteryRows.size());
    auto titles = titlesOf(items);
    titles.resize(kFixedTitles.size());
    EXPECT_EQ(titles, kFixedTitles);
    std::vector<EnvironmentItem> batteryRows(items.begin() + kFixedTitles.size(), items.end());
    EXPECT_EQ(batteryRows, param.expectedBatteryRows);
    EXPECT_EQ(items[1].value, "bench-host");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnvironmentRowsPower,
    testing::Values(
        PowerCase{"Desktop", {}, true, {}},
        PowerCase{
            "OneChargingOnMains", {{"BAT0", 80, "Charging"}}, true, {{"电池", "⚡充电中 80%"}}},
        PowerCase{"OneOnBattery", {{"BAT0", 41, "Discharging"}}, false, {{"电池", "未充电 41%"}}},
        PowerCase{"Two",
                  {{"BAT0", 50, "Discharging"}, {"BAT1", 100, "Full"}},
                  false,
                  {{"电池1", "BAT0 | 未充电 50%"}, {"电池2", "BAT1 | 未充电 100%"}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EnvironmentRows, UsageTextShowsShareAndSurvivesZeroTotal) {
    struct Case {
        uint64_t used, total, available;
        std::string share;
    } cases[] = {{256, 1024, 768, "(25.0%)"}, {1, 3, 2, "(33.3%)"}, {0, 0, 0, "(0.0%)"}};
    for (const auto& c : cases) {
        std::string expected = SystemInfo::formatBytes(c.used) + " / " +
                               SystemInfo::formatBytes(c.total) + " " + c.share +
                               " | 可用: " + SystemInfo::formatBytes(c.available);
        EXPECT_EQ(kestrom::windows::usageText(c.used, c.total, c.available), expected);
    }
}

TEST(EnvironmentRows, OnlyMemoryUptimeAndBatteriesAreDynamic) {
    for (const auto& title : kFixedTitles) {
        EXPECT_EQ(kestrom::windows::isDynamicItem(title),
                  title == "内存空间" || title == "运行时长")
            << title;
    }
    EXPECT_TRUE(kestrom::windows::isDynamicItem("电池"));
    EXPECT_TRUE(kestrom::windows::isDynamicItem("电池2"));
}

TEST(EnvironmentCheckWindow, ShowsTheTableAtTheGivenGeometry) {
    FakeMachine machine;
    machine.setPower({{"BAT0", 80, "Charging"}}, true);
    QANEnvironmentCheckWindowController controller(machine.info());
    QWidget* window = controller.window();
    window->show();

    EXPECT_EQ(window->windowTitle(), QStringLiteral("环境检测"));
    EXPECT_EQ(window->size(), QSize(600, 500));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    QTableView* table = controller.tableView();
    EXPECT_EQ(table->geometry(), window->rect());
    EXPECT_TRUE(table->horizontalHeader()->isHidden());
    EXPECT_FALSE(table->horizontalHeader()->sectionsMovable());
    ASSERT_EQ(table->model()->rowCount(), 15);
    EXPECT_EQ(table->rowHeight(0), 30);
    auto title = table->model()->index(0, 0);
    auto value = table->model()->index(14, 1);
    EXPECT_EQ(title.data().toString(), QStringLiteral("操作系统"));
    EXPECT_EQ(value.data().toString(), QStringLiteral("⚡充电中 80%"));
    EXPECT_TRUE(title.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(title.data(Qt::FontRole).value<QFont>().pixelSize(), 13);
    EXPECT_FALSE(value.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(title.data(Qt::ForegroundRole).value<QColor>(),
              qan::ui::systemColor(qan::ui::SystemColor::Label));
    EXPECT_EQ(value.data(Qt::ForegroundRole).value<QColor>(),
              qan::ui::systemColor(qan::ui::SystemColor::SecondaryLabel));
    window->close();
}

TEST(EnvironmentCheckWindow, FollowsTheDesktopsLightOrDarkLook) {
    struct Restore {
        ~Restore() { qan::ui::setAppearanceOverride(std::nullopt); }
    } restore;
    FakeMachine machine;
    for (auto appearance : {qan::ui::Appearance::Light, qan::ui::Appearance::Dark}) {
        qan::ui::setAppearanceOverride(appearance);
        QANEnvironmentCheckWindowController controller(machine.info());
        controller.window()->show();
        QImage shot = qan::ui::testing::render(controller.window());
        // Below the last row only the table's background shows.
        QColor background =
            qan::ui::systemColor(qan::ui::SystemColor::WindowBackground, appearance);
        EXPECT_TRUE(qan::ui::testing::pixelNear(shot, {300, 490}, background, 8))
            << static_cast<int>(appearance);
        auto title = controller.tableView()->model()->index(0, 0);
        EXPECT_EQ(title.data(Qt::ForegroundRole).value<QColor>(),
                  qan::ui::systemColor(qan::ui::SystemColor::Label, appearance));
        controller.window()->close();
    }
}

TEST(EnvironmentCheckWindow, RefreshRedrawsChangedFactsAndReloadsOnNewRowCount) {
    FakeMachine machine;
    machine.setPower({{"BAT0", 80, "Charging"}}, true);
    QANEnvironmentCheckWindowController controller(machine.info());
    QTableView* table = controller.tableView();

    machine.setPower({{"BAT0", 81, "Charging"}}, true);
    controller.updateDynamicData();
    EXPECT_EQ(table->model()->index(14, 1).data().toString(), QStringLiteral("⚡充电中 81%"));

    machine.setPower({{"BAT0", 81, "Discharging"}, {"BAT1", 20, "Discharging"}}, false);
    controller.updateDynamicData();
    ASSERT_EQ(table->model()->rowCount(), 16);
    EXPECT_EQ(table->model()->index(15, 0).data().toString(), QStringLiteral("电池2"));

    machine.setPower({}, false);
    controller.updateDynamicData();
    EXPECT_EQ(table->model()->rowCount(), 14);
}

TEST(EnvironmentCheckWindow, CellsCanBeSelectedButNotChanged) {
    FakeMachine machine;
    QANEnvironmentCheckWindowController controller(machine.info());
    QTableView* table = controller.tableView();
    auto index = table->model()->index(1, 1);
    EXPECT_FALSE(table->model()->setData(index, QStringLiteral("other")));
    EXPECT_EQ(index.data().toString(), QStringLiteral("bench-host"));
}

TEST(EnvironmentCheckHelper, KeepsOneWindowWhileOpenAndStopsRefreshOnClose) {
    FakeMachine machine;
    QANEnvironmentCheckHelper::showEnvironmentCheckWindow(machine.info());
    auto* first = QANEnvironmentCheckHelper::currentController();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->window()->isVisible());
    EXPECT_TRUE(first->isRefreshing());

    QANEnvironmentCheckHelper::showEnvironmentCheckWindow(machine.info());
    EXPECT_EQ(QANEnvironmentCheckHelper::currentController(), first);
    EXPECT_TRUE(first->isRefreshing());

    first->window()->close();
    EXPECT_FALSE(first->isRefreshing());

    QANEnvironmentCheckHelper::showEnvironmentCheckWindow(machine.info());
    auto* second = QANEnvironmentCheckHelper::currentController();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->window()->isVisible());
    EXPECT_TRUE(second->isRefreshing());
    QANEnvironmentCheckHelper::reset();
}

}  // namespace
