#pragma once
// A private root for each test, with the library initialised on a base folder inside it.
// The library keeps its root for the whole process: one process per test, as ctest runs them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "qan/testsupport/test_root.h"
#include "tessel/Tessel.h"

namespace tessel::testing {

class TesselApiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_root = std::make_unique<qan::testsupport::TestRoot>();
        m_base = (m_root->path() / "tessel").string();
        Tessel::initializeTessel(m_base, TesselLogWarning);
    }

    // A folder inside the test root (not created).
    std::string dir(const std::string& name) const { return (m_root->path() / name).string(); }

    std::unique_ptr<qan::testsupport::TestRoot> m_root;
    std::string m_base;
};

}  // namespace tessel::testing
