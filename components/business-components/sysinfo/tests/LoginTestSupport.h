#pragma once
// A public store and a login facade of a test's own, under its private root: a fixed clock, no
// timers and a key file of its own, so tests that share a process share no values.
//
//   auto store = kestrom_test::makeTestStore(root_.path());
//   auto login = kestrom_test::makeTestLogin(root_.path(), *store);

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "QANMacLogin/LoginKeyStore.h"
#include "QANMacLogin/QANMacLogin.h"
#include "QANMacTessel/QANMacTessel.h"
#include "tessel/libTessel/Tessel.h"

namespace kestrom_test {

inline std::unique_ptr<QANMacTessel> makeTestStore(const std::filesystem::path& root) {
    QANMacTessel::setupIsRelease(false, "", "");
    return std::make_unique<QANMacTessel>(
        Tessel::tesselWithID("public", (root / "store").string()));
}

inline std::unique_ptr<QANMacLogin> makeTestLogin(const std::filesystem::path& root,
                                                  QANMacTessel& store) {
    QANMacLoginEnvironment env;
    env.now = [] { return int64_t{1700000000}; };
    env.schedule = [](int64_t, std::function<void()>) {};
    env.keyStore = makeFileLoginKeyStore(root / "login.key");
    env.store = &store;
    return std::make_unique<QANMacLogin>(std::move(env));
}

}  // namespace kestrom_test
