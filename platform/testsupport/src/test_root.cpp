#include "qan/testsupport/test_root.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace qan::testsupport {

TestRoot::TestRoot() {
    char tmpl[] = "/tmp/q.XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("TestRoot: mkdtemp failed");
    root_ = tmpl;
    const auto home = root_ / "home";
    const auto run = root_ / "run";
    const auto tmp = root_ / "tmp";
    for (const auto& dir : {home, run, tmp}) std::filesystem::create_directories(dir);
    std::filesystem::permissions(run, std::filesystem::perms::owner_all);

    setEnv("HOME", home);
    setEnv("XDG_DATA_HOME", home / ".local/share");
    setEnv("XDG_CONFIG_HOME", home / ".config");
    setEnv("XDG_CACHE_HOME", home / ".cache");
    setEnv("XDG_STATE_HOME", home / ".local/state");
    setEnv("XDG_RUNTIME_DIR", run);
    setEnv("TMPDIR", tmp);
    setEnv("QAN_APPLICATIONS_DIR", root_ / "Applications");
    setEnv("QAN_SHARED_DIR", root_ / "Shared");
}

TestRoot::~TestRoot() {
    for (const auto& [name, value] : saved_) {
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    if (!keep_) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

void TestRoot::setEnv(const char* name, const std::string& value) {
    if (!saved_.count(name)) {
        const char* old = std::getenv(name);
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name, value.c_str(), 1);
}

}  // namespace qan::testsupport
