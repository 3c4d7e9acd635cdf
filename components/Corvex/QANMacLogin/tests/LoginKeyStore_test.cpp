#include "QANMacLogin/LoginKeyStore.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 0777;
}

TEST(FileLoginKeyStore, MakesOneOwnerOnlyKeyAndKeepsIt) {
    qan::testsupport::TestRoot root;
    const fs::path file = root.path() / "cfg" / "login" / "record.key";
    std::string error;
    const auto first = makeFileLoginKeyStore(file)->loadOrCreateKey(&error);
    ASSERT_TRUE(first.has_value()) << error;
    EXPECT_EQ(first->size(), kLoginKeyBytes);
    EXPECT_EQ(modeOf(file), 0600U);
    EXPECT_EQ(modeOf(file.parent_path()), 0700U);
    EXPECT_EQ(fs::file_size(file), kLoginKeyBytes);
    EXPECT_EQ(makeFileLoginKeyStore(file)->loadOrCreateKey(&error), first);
}

TEST(FileLoginKeyStore, OpenKeyFileIsClosedToOthersBeforeUse) {
    qan::testsupport::TestRoot root;
    const fs::path file = root.path() / "record.key";
    std::ofstream(file) << std::string(kLoginKeyBytes, 'k');
    ::chmod(file.c_str(), 0644);
    std::string error;
    const auto key = makeFileLoginKeyStore(file)->loadOrCreateKey(&error);
    ASSERT_TRUE(key.has_value()) << error;
    EXPECT_EQ(*key, LoginKey(kLoginKeyBytes, 'k'));
    EXPECT_EQ(modeOf(file), 0600U);
}

TEST(FileLoginKeyStore, UnusableKeyFileIsReportedAndLeftAlone) {
    struct Case {
        const char* name;
        std::string content;
        bool symlink;
    };
    const Case cases[] = {
        {"short", "abc", false},
        {"long", std::string(kLoginKeyBytes + 1, 'x'), false},
        {"symlink", std::string(kLoginKeyBytes, 'k'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qan::testsupport::TestRoot root;
        const fs::path target = root.path() / "target";
        std::ofstream(target) << c.content;
        const fs::path file = root.path() / "record.key";
        if (c.symlink) {
            fs::create_symlink(target, file);
        } else {
            fs::rename(target, file);
        }
        std::string error;
        EXPECT_EQ(makeFileLoginKeyStore(file)->loadOrCreateKey(&error), std::nullopt);
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(fs::file_size(file), c.content.size());
    }
}

}  // namespace
