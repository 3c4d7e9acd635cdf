#pragma once
// A private test root for each test. The facade's stores, its set-up, the store library and the
// process identity live for the whole process; the fixture puts them back as it found them, so
// the tests pass in any order in one process and when repeated.

#include <gtest/gtest.h>

#include "QANMacTessel/testing/StoresReset.h"
#include "qan/lifecycle/process_identity.h"
#include "qan/testsupport/test_root.h"

class FacadeStateTest : public ::testing::Test {
  protected:
    void TearDown() override {
        qanmac_tessel::testing::resetStores();
        EXPECT_TRUE(qan::lifecycle::ProcessIdentity::set(identity_));
    }

    qan::testsupport::TestRoot root_;

  private:
    qan::lifecycle::ProcessIdentity identity_ = qan::lifecycle::ProcessIdentity::current();
};
