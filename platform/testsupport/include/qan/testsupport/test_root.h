#pragma once
// A private, short folder root for one test, so tests run in parallel without touching the
// real user's folders.
//
//   TEST(Store, PersistsAcrossRuns) {
//       qan::testsupport::TestRoot root;          // HOME, XDG_*, TMPDIR now point inside it
//       auto dir = root.path() / "data";
//       ...
//   }                                               // environment restored, folder removed
//
// The root is made with mkdtemp under /tmp so socket paths inside it stay well below the
// 107-byte limit of a Unix socket address. Child processes inherit the environment.

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qan::testsupport {

class TestRoot {
public:
    TestRoot();
    ~TestRoot();
    TestRoot(const TestRoot&) = delete;
    TestRoot& operator=(const TestRoot&) = delete;

    const std::filesystem::path& path() const { return root_; }

    // Keeps the folder after the test (for looking at what a failing test left behind).
    void keep() { keep_ = true; }

private:
    void setEnv(const char* name, const std::string& value);

    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
    bool keep_ = false;
};

}  // namespace qan::testsupport
