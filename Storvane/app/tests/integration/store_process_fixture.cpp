#include "store_process_fixture.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "qan/paths/paths.h"
#include "qan/testsupport/eventually.h"
#include "store_programs.h"
#include "tarn/log/testing/block_reader.h"

namespace storvane::testing {

namespace fs = std::filesystem;
using qan_engine::testing::ChildProcess;

namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

void StoreProcessTest::SetUp() {
    root_ = std::make_unique<qan::testsupport::TestRoot>();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    backend_ = std::make_unique<qan_backend::testing::BackendProcess>();
    ASSERT_TRUE(backend_->started()) << backend_->error() << backend_->output();
}

void StoreProcessTest::TearDown() {
    const bool failed = HasFailure();
    if (failed) {
        std::cerr << "---- store output\n" << readText(root_->path() / "store.out") << "\n";
        std::cerr << "---- store log\n" << storeLog() << "\n";
        std::cerr << "---- service log\n" << serviceLog() << "\n";
    }
    children_.clear();  // each stopped by its pid
    stopEverythingInTheRoot();
    backend_.reset();
    root_.reset();
}

fs::path StoreProcessTest::placeBundle(const fs::path& folder) {
    return placeStoreBundle(STORVANE_BUNDLE, folder);
}

fs::path StoreProcessTest::executableOf(const fs::path& bundle) {
    return bundle / "Contents" / "MacOS" / "Storvane";
}

ChildProcess& StoreProcessTest::start(const fs::path& bundle,
                                      const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{executableOf(bundle).string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    children_.push_back(std::make_unique<ChildProcess>(argv, root_->path() / "store.out"));
    return *children_.back();
}

qan::process::RunResult StoreProcessTest::run(const fs::path& bundle,
                                              const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{executableOf(bundle).string()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return qan::process::run(
        argv, {.out = qan::process::Output::Capture, .err = qan::process::Output::Capture});
}

ChildProcess& StoreProcessTest::startEngine(const std::string& role) {
    children_.push_back(
        std::make_unique<ChildProcess>(std::vector<std::string>{QAN_ENGINE_EXE, "--role", role},
                                       root_->path() / ("engine-" + role + ".out")));
    return *children_.back();
}

std::string StoreProcessTest::storeLog() const {
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(qan::paths::stateHome(), ec)) {
        if (entry.path().parent_path().filename() != "log_main") continue;
        const auto extension = entry.path().extension();
        if (extension == ".mmap3" || extension == ".relog") files.push_back(entry.path());
    }
    return tarn::log::testing::DecodeFiles(files);
}

bool StoreProcessTest::waitForLog(const std::string& text,
                                  std::chrono::milliseconds deadline) const {
    return qan::testsupport::eventually([&] { return storeLog().find(text) != std::string::npos; },
                                        deadline, std::chrono::milliseconds(100));
}

std::string StoreProcessTest::serviceLog() const {
    return readText(qan::paths::logs("com.velmora.qanmac") / "servalo.err");
}

bool StoreProcessTest::waitForServiceLog(const std::string& text,
                                         std::chrono::milliseconds deadline) const {
    return qan::testsupport::eventually(
        [&] { return serviceLog().find(text) != std::string::npos; }, deadline,
        std::chrono::milliseconds(100));
}

std::vector<pid_t> StoreProcessTest::processesOf(const fs::path& executable) {
    return processesWhose([&](const fs::path& exe) { return exe == executable; });
}

// The service the store installed and any store relaunched from the root: stopped by pid.
void StoreProcessTest::stopEverythingInTheRoot() {
    const fs::path root = root_->path();
    for (pid_t pid : processesUnder(root)) ::kill(pid, SIGTERM);
    if (!qan::testsupport::eventually([&] { return processesUnder(root).empty(); },
                                      std::chrono::seconds(5))) {
        for (pid_t pid : processesUnder(root)) ::kill(pid, SIGKILL);
        qan::testsupport::eventually([&] { return processesUnder(root).empty(); },
                                     std::chrono::seconds(5));
    }
}

}  // namespace storvane::testing
