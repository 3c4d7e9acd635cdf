#include "Servalo/ShortcutRoot.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"

namespace servalo {
namespace {

namespace fs = std::filesystem;

// The applications folder need not exist yet: shortcuts go where it will be made, the same
// folder for the watch and for relaunches.
TEST(ShortcutRoot, ApplicationsFolderThatExistsOrCanBeMadeHoldsTheShortcuts) {
    qan::testsupport::TestRoot root;
    const fs::path home = root.path() / "home";
    const struct {
        const char* name;
        fs::path applications;
        bool create;
    } cases[] = {
        {"existing", root.path() / "apps", true},
        {"not made yet", root.path() / "data" / "qandor" / "Applications", false},
    };
    for (const auto& c : cases) {
        if (c.create) fs::create_directories(c.applications);
        EXPECT_EQ(shortcutRootFor(c.applications, home), c.applications / "VelmoraQandor")
            << c.name;
    }
}

}  // namespace
}  // namespace servalo
