#pragma once
// A fake /proc, /sys and /etc in a test's private folder.

#include <filesystem>
#include <fstream>
#include <string>

#include "KestromSysInfo/SystemInfo.h"
#include "qan/testsupport/test_root.h"

namespace sysinfo_test {

class FakeRoot {
  public:
    std::filesystem::path path() const { return root_.path() / "fs"; }

    void write(const std::string& relative, const std::string& text) const {
        auto file = path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }

    void link(const std::string& relative, const std::string& target) const {
        auto file = path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(target, file);
    }

    // Facts only from the fake folder; machine, clock and names as given.
    SystemInfoSource source(std::string machine = "x86_64", int64_t now = 1700000000) const {
        SystemInfoSource source;
        source.root = path();
        source.machine = [machine] { return machine; };
        source.now = [now] { return now; };
        return source;
    }

  private:
    qan::testsupport::TestRoot root_;
};

}  // namespace sysinfo_test
