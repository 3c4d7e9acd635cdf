#pragma once
// What the store's service tests stand on: a private root (HOME and the XDG folders inside
// it), the log lines written meanwhile, a public key-value store of its own and app bundles
// written on demand.
//
//   storvane::testing::StoreTestEnvironment env;
//   auto bundle = env.writeBundle("Storvane.app", {{"CFBundleShortVersionString", "3.2.0"}});
//   QANMainBundle main(bundle);
//   EXPECT_TRUE(env.logs.contains(2, "首次安装"));

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "QANMacTessel/QANMacTessel.h"
#include "log_capture.h"
#include "qan/testsupport/test_root.h"

namespace storvane::testing {

using InfoValue = std::variant<std::string, int64_t, bool>;

class StoreTestEnvironment {
  public:
    StoreTestEnvironment();

    // Writes "<root>/<name>/Contents/Info.plist" (XML) and an executable stub, and answers the
    // bundle's path.
    std::filesystem::path writeBundle(const std::string& name,
                                      const std::map<std::string, InfoValue>& info,
                                      const std::filesystem::path& folder = {});

    // Polls `condition` every few milliseconds until it holds or `limit` passes.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(5));

    qan::testsupport::TestRoot root;
    piplet::testing::LogCapture logs;
    std::unique_ptr<QANMacTessel> publicStore;
};

// An Info.plist text with the given top-level values.
std::string infoPlistXml(const std::map<std::string, InfoValue>& info);

}  // namespace storvane::testing
