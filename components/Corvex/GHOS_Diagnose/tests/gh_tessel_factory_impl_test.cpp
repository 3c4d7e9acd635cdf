// Where the diagnosis SDK's key-value stores live and who may open them.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "GHOS_Diagnose/GHTesselFactoryImpl.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/test_root.h"
#include "tessel/StorePath.h"
#include "tessel/libTessel/Tessel.h"

namespace {

namespace fs = std::filesystem;
using qan::lifecycle::ProcessIdentity;

class GHTesselFactoryImplTest : public ::testing::Test {
  protected:
    void TearDown() override { ASSERT_TRUE(ProcessIdentity::set(saved_)); }

    const ProcessIdentity saved_ = ProcessIdentity::current();
};

TEST_F(GHTesselFactoryImplTest, StoresAreThisProcessesUnderTheProgramsApplicationSupport) {
    struct Case {
        const char* bundle;
        const char* folder;
    };
    for (const Case& c : {Case{"com.velmora.ghtest", "com.velmora.ghtest"}, Case{"", "unknown"}}) {
        qan::testsupport::TestRoot root;
        ProcessIdentity identity;
        identity.bundleIdentifier = c.bundle;
        ASSERT_TRUE(ProcessIdentity::set(identity));

        auto store = GHTesselFactoryImpl::sharedInstance().tesselWithID("ghlog.upload");
        ASSERT_NE(nullptr, store) << c.folder;
        EXPECT_FALSE(store->isMultiProcess()) << c.folder;
        EXPECT_TRUE(store->setString("value", "key"));

        const fs::path folder = qan::paths::applicationSupport(c.folder);
        EXPECT_TRUE(fs::is_regular_file(tessel::mappedKVPathWithID("ghlog.upload", folder)))
            << "no store file under " << folder;
        EXPECT_EQ("value", GHTesselFactoryImpl::sharedInstance()
                               .tesselWithID("ghlog.upload")
                               ->getStringForKey("key"));
    }
}

TEST_F(GHTesselFactoryImplTest, EmptyIdentifierGivesNoStore) {
    qan::testsupport::TestRoot root;
    EXPECT_EQ(nullptr, GHTesselFactoryImpl::sharedInstance().tesselWithID(""));
}

}  // namespace
