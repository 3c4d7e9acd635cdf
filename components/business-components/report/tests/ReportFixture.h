#pragma once
// A private root with a fake machine (16 GiB of memory, a 1 GiB root volume, one 1440 x 900
// Retina screen), a public store of its own and the log lines written meanwhile.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "KestromReport/QANReportBaseParamsBuilder.h"
#include "KestromSysInfo/QANPeripheralInfoHelper.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "KestromSysInfo/SystemInfo.h"
#include "QANMacTessel/QANMacTessel.h"
#include "log_capture.h"
#include "qan/notify/notification_center.h"
#include "qan/testsupport/test_root.h"
#include "tessel/libTessel/Tessel.h"

namespace report_test {

struct OneScreen : ScreenSource, WindowScreenProvider {
    ScreenDescription screen{1440, 900, 2, 300, 190};
    std::optional<ScreenDescription> mainScreen() override { return screen; }
    std::vector<ScreenDescription> screens() override { return {screen}; }
    std::optional<ScreenDescription> keyWindowScreen() override { return screen; }
    std::optional<ScreenDescription> mainWindowScreen() override { return screen; }
    std::optional<ScreenDescription> firstVisibleWindowScreen() override { return screen; }
};

class ReportFixture : public ::testing::Test {
  protected:
    ReportFixture() {
        write("proc/meminfo", "MemTotal:       16777216 kB\nMemFree:         8388608 kB\n");
        write("proc/cpuinfo", "processor\t: 0\nmodel name\t: Test CPU\n");
        SystemInfoSource source = SystemInfoSource::underRoot(root.path() / "machine");
        source.rootVolume = [] { return std::optional<VolumeStats>({4096, 262144, 0, 0}); };
        system = std::make_unique<SystemInfo>(source);
        helper = std::make_unique<QANSystemInfoHelper>(
            QANSystemInfoHelper::Environment{system.get(), root.path() / "machine/proc/meminfo",
                                             nullptr, [] { return ""; }, nullptr, nullptr});
        auto screens = std::make_shared<OneScreen>();
        peripherals = std::make_unique<QANPeripheralInfoHelper>(
            QANPeripheralInfoHelper::Environment{screens, screens, &center, [](auto, auto) {}});
        Tessel::initializeTessel((root.path() / "kv").string(), TesselLogInfo);
        // Under this root, so that no test sees a store another test left open.
        store = std::make_unique<QANMacTessel>(
            Tessel::tesselWithID("public", (root.path() / "kv").string()));
    }

    void write(const std::string& relative, const std::string& text) {
        std::filesystem::path file = root.path() / "machine" / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    // A builder on this machine; `sessions` numbers the session ids it makes ("S1", "S2", ...).
    std::unique_ptr<QANReportBaseParamsBuilder> makeBuilder() {
        QANReportBaseParamsBuilder::Environment env;
        env.systemInfoHelper = helper.get();
        env.peripheralInfoHelper = peripherals.get();
        env.publicStore = store.get();
        env.sentu36 = [] { return std::string(36, 'a'); };
        env.preferredLanguages = [] { return std::vector<std::string>{"zh-CN", "en-US"}; };
        env.regionCode = [] { return std::string("CN"); };
        env.makeSessionId = [this] { return "S" + std::to_string(++sessions); };
        return std::make_unique<QANReportBaseParamsBuilder>(env);
    }

    void keyWindowAppears() {
        center.post(QANPeripheralInfoHelper::kWindowDidBecomeKeyNotification);
    }

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    qan::notify::NotificationCenter center;
    std::unique_ptr<SystemInfo> system;
    std::unique_ptr<QANSystemInfoHelper> helper;
    std::unique_ptr<QANPeripheralInfoHelper> peripherals;
    std::unique_ptr<QANMacTessel> store;
    int sessions = 0;
};

}  // namespace report_test
