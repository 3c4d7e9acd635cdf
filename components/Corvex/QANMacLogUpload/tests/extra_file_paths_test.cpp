#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QANMacLogUpload/QANMacLogUpload.h"
#include "log_upload_fixture.h"

namespace qanlogupload::testing {
namespace {

using ExtraPaths = LogUploadTest;

TEST_F(ExtraPaths, ChangesApplyInOrderLogOnlyRealChangesAndPersist) {
    using Step = std::function<void(QANMacLogUpload&)>;
    struct Case {
        Step step;
        std::set<std::string> expected;
        std::string line;  // the log line of the change, or "" when nothing changed
    } cases[] = {
        {[](auto& u) { u.addExtraFilePath("/a"); }, {"/a"}, "Added extra file path: /a"},
        {[](auto& u) { u.addExtraFilePath("/b"); }, {"/a", "/b"}, "Added extra file path: /b"},
        {[](auto& u) { u.addExtraFilePath("/a"); }, {"/a", "/b"}, ""},
        {[](auto& u) { u.addExtraFilePath(""); }, {"/a", "/b"}, ""},
        {[](auto& u) { u.removeExtraFilePath("/zzz"); }, {"/a", "/b"}, ""},
        {[](auto& u) { u.removeExtraFilePath("/a"); }, {"/b"}, "Removed extra file path: /a"},
        {[](auto& u) { u.clearAllExtraFilePaths(); }, {}, "Cleared all extra file paths"},
        {[](auto& u) { u.clearAllExtraFilePaths(); }, {}, ""},
        {[](auto& u) { u.addExtraFilePath("/c"); }, {"/c"}, "Added extra file path: /c"},
    };
    for (const auto& c : cases) {
        const auto before = lines();
        c.step(*upload_);
        EXPECT_EQ(upload_->currentExtraFilePaths(), c.expected);
        const auto after = lines();
        std::vector<std::string> added;
        for (size_t i = before.size(); i < after.size(); ++i) added.push_back(after[i].message);
        EXPECT_EQ(added,
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
    // The store is shared: another instance (another program) sees the same set.
    auto other = std::make_shared<QANMacLogUpload>();
    EXPECT_EQ(other->extraFilePaths(), std::set<std::string>{"/c"});
}

}  // namespace
}  // namespace qanlogupload::testing
