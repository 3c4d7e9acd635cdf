#include "service_fixture.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "QANMacLog/QANMacLog.h"
#include "qan/paths/paths.h"
#include "qan/process/pid_guard.h"

namespace servalo::testing {

namespace {

constexpr auto kWaitBound = std::chrono::seconds(60);
constexpr const char* kFlagsVariable = "SERVALO_TEST_STORE_FLAGS";

bool accepts(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool ok =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void ServiceFixture::SetUp() {
    root_ = std::make_unique<qan::testsupport::TestRoot>();
    // The IPC library logs through the default logger; keep it quiet and inside the root.
    QANMacLog::setupIsRelease(true, "servalo-integration", "com.velmora.qanmac",
                              QANMacLogLevelWarn);
    const auto socket = qan::paths::socketPath("qanMac." + std::to_string(::getuid()) + ".socket");
    ASSERT_TRUE(socket) << socket.error();
    socketPath_ = socket.path().string();
    storeRecord_ = root_->path() / "store.record";
    storeFlags_ = root_->path() / "store.flags";
    ::setenv(kFlagsVariable, storeFlags_.c_str(), 1);
}

void ServiceFixture::TearDown() {
    stopStore();
    for (auto& engine : engines_) engine->stop();
    for (auto& service : services_) service->stop();
    if (HasFailure()) printDiagnostics();
    ::unsetenv(kFlagsVariable);
    root_.reset();
}

void ServiceFixture::installStore(const std::vector<std::string>& flags) {
    std::ofstream out(storeFlags_);
    out << "--record\n" << storeRecord_.string() << "\n";
    for (const std::string& flag : flags) out << flag << "\n";
    out.close();
    const std::filesystem::path macos =
        qan::paths::applications() / "Storvane.app" / "Contents" / "MacOS";
    std::filesystem::create_directories(macos);
    std::filesystem::create_symlink(SERVALO_TEST_STORE_EXE, macos / "Storvane");
}

void ServiceFixture::startService() { ASSERT_TRUE(waitListening(launchService())); }

ChildProcess& ServiceFixture::launchService() {
    const std::string name = "servalo-" + std::to_string(services_.size()) + ".out";
    services_.push_back(std::make_unique<ChildProcess>(std::vector<std::string>{SERVALO_EXE},
                                                       root_->path() / name));
    EXPECT_TRUE(services_.back()->started()) << services_.back()->error();
    return *services_.back();
}

bool ServiceFixture::waitListening(ChildProcess& service) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    while (!accepts(socketPath_)) {
        if (!service.running() || std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ChildProcess& ServiceFixture::startEngine(const std::string& role,
                                          const std::vector<std::string>& flags) {
    const std::string name = role + "-" + std::to_string(engines_.size());
    std::vector<std::string> argv = {QAN_ENGINE_EXE,
                                     "--role",
                                     role,
                                     "--socket",
                                     socketPath_,
                                     "--data-dir",
                                     (root_->path() / name).string(),
                                     "--log-stderr",
                                     "--no-heartbeat"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    engines_.push_back(std::make_unique<ChildProcess>(argv, root_->path() / (name + ".out")));
    EXPECT_TRUE(engines_.back()->started()) << engines_.back()->error();
    return *engines_.back();
}

bool ServiceFixture::registerBefore(RawClient& peer, const std::string& role, TestClient& sender,
                                    const std::string& senderRole) {
    return peer.regist(role) && sender.connect(senderRole) &&
           peer.readAction("appConnected").has_value();
}

std::vector<nlohmann::json> ServiceFixture::storeRecords() const {
    std::vector<nlohmann::json> records;
    std::ifstream in(storeRecord_);
    for (std::string line; std::getline(in, line);) {
        nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
        if (!record.is_discarded()) records.push_back(std::move(record));
    }
    return records;
}

std::optional<nlohmann::json> ServiceFixture::waitForStoreRecord(
    const std::function<bool(const nlohmann::json&)>& match) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    do {
        for (const nlohmann::json& record : storeRecords())
            if (match(record)) return record;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return std::nullopt;
}

QANSocketMsgData ServiceFixture::message(const std::string& action, const std::string& to,
                                         std::map<std::string, std::string> info) {
    QANSocketMsgData message;
    message.action = action;
    message.to = to;
    message.info = std::move(info);
    return message;
}

void ServiceFixture::stopStore() {
    // The service started the store detached; its pid is in the record's first line.
    for (const nlohmann::json& record : storeRecords()) {
        auto pid = record.find("pid");
        if (record.contains("started") && pid != record.end() && pid->is_number_integer())
            qan::process::PidGuard(pid->get<pid_t>()).stop();
    }
}

std::string ServiceFixture::ipcLog() {
    return readAll(qan::paths::logs("com.velmora.qanmac") / "servalo.err");
}

std::string ServiceFixture::waitForIpcLog(const std::function<bool(const std::string&)>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitBound;
    std::string log = ipcLog();
    while (!done(log) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        log = ipcLog();
    }
    return log;
}

void ServiceFixture::printDiagnostics() const {
    std::cerr << "---- servalo.err\n" << ipcLog() << "\n";
    for (const auto& entry : std::filesystem::directory_iterator(root_->path()))
        if (entry.path().extension() == ".out")
            std::cerr << "---- " << entry.path().filename() << "\n"
                      << readAll(entry.path()) << "\n";
    std::cerr << "---- store record\n" << readAll(storeRecord_) << "\n";
}

}  // namespace servalo::testing
