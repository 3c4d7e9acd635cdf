#pragma once
// A private test root with the Tessel library set up in it and an empty folder for one store.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "kv/tessel_store.h"
#include "qan/testsupport/test_root.h"

namespace qan::bench::kv {

class KvStoreDirTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TesselStore::initializeLibrary((root_.path() / "tessel").string());
        std::filesystem::create_directories(dir_);
    }

    qan::testsupport::TestRoot root_;
    const std::string dir_ = (root_.path() / "store").string();
};

}  // namespace qan::bench::kv
