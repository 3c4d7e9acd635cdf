#pragma once
// A private root with the public store, a login facade, settings over that store and a system
// information helper over fake /proc and /sys files.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "KestromEnv/QANSettingsImpl.h"
#include "KestromSysInfo/QANSystemInfoHelper.h"
#include "KestromSysInfo/SystemInfo.h"
#include "LoginTestSupport.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"
#include "qan/testsupport/test_root.h"

namespace env_test {

class EnvTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QANMacLog::setupIsRelease(false, "envtest", "", QANMacLogLevelInfo, true);
        store_ = kestrom_test::makeTestStore(root_.path());
        settings_ = QANSettingsImpl::makePublicStoreSettings(&store());
        login_ = kestrom_test::makeTestLogin(root_.path(), *store_);
    }

    QANMacTessel& store() { return *store_; }

    void writeFact(const std::string& relative, const std::string& text) {
        auto file = factRoot() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    std::filesystem::path factRoot() const { return root_.path() / "fs"; }

    // Memory and disk in bytes; the CPU is an x86 with `cores` processors.
    QANSystemInfoHelper& helper(uint64_t memoryBytes = 8ULL << 30, uint64_t diskBytes = 1ULL << 40,
                                int cores = 4, std::string marketingName = "") {
        std::string cpuinfo;
        for (int i = 0; i < cores; ++i) {
            cpuinfo +=
                "processor : " + std::to_string(i) + "\nmodel name : Intel(R) Core(TM) i5\n\n";
        }
        writeFact("proc/cpuinfo", cpuinfo);
        writeFact("etc/os-release", "VERSION_ID=\"12\"\n");
        std::string kib = std::to_string(memoryBytes / 1024);
        writeFact("proc/meminfo", "MemTotal: " + kib +
                                      " kB\nMemFree: " + std::to_string(memoryBytes / 4096) +
                                      " kB\nActive: 0 kB\nInactive: 0 kB\nAnonPages: 0 kB\n");
        SystemInfoSource source;
        source.root = factRoot();
        source.machine = [] { return std::string("x86_64"); };
        source.now = [] { return int64_t{1700000000}; };
        source.rootVolume = [diskBytes] {
            return VolumeStats{1, diskBytes, diskBytes / 2, diskBytes / 4};
        };
        system_ = std::make_unique<SystemInfo>(source);
        QANSystemInfoHelper::Environment env;
        env.systemInfo = system_.get();
        env.meminfo = factRoot() / "proc/meminfo";
        env.rootVolume = source.rootVolume;
        env.marketingNameLookup = [this, marketingName] {
            ++marketingLookups_;
            return marketingName;
        };
        helper_ = std::make_unique<QANSystemInfoHelper>(std::move(env));
        return *helper_;
    }

    void logIn(const std::string& type = "NV") {
        nlohmann::json record = {{"openId", "open-1"},
                                 {"accessToken", "AT"},
                                 {"refreshToken", "RT"},
                                 {"loginType", type}};
        ASSERT_TRUE(login_->saveLoginStr(record.dump()));
    }

    qan::testsupport::TestRoot root_;
    std::unique_ptr<QANMacTessel> store_;
    std::shared_ptr<QANSettingsImpl> settings_;
    std::unique_ptr<QANMacLogin> login_;
    std::unique_ptr<SystemInfo> system_;
    std::unique_ptr<QANSystemInfoHelper> helper_;
    int marketingLookups_ = 0;
};

}  // namespace env_test
