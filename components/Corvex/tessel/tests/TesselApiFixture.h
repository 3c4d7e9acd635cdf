#pragma once
// Fixtures for tests of the library level. The library keeps its root, its open instances and
// its handlers for the whole process, so every fixture here puts it back as it found it: the
// tests then pass in any order in one process, and when repeated.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "tessel/Tessel.h"
#include "tessel/testing/LibraryReset.h"

namespace tessel::testing {

// A private test root; the library is reset after the test, before the root goes away.
class TesselLibraryTest : public ::testing::Test {
  protected:
    void TearDown() override { resetLibrary(); }

    // A folder inside the test root (not created).
    std::string dir(const std::string& name) const { return (m_root.path() / name).string(); }

    qan::testsupport::TestRoot m_root;
};

// The library initialised on a base folder inside the test root.
class TesselApiTest : public TesselLibraryTest {
  protected:
    void SetUp() override {
        m_base = dir("tessel");
        Tessel::initializeTessel(m_base, TesselLogWarning);
    }

    std::string m_base;
};

}  // namespace tessel::testing
