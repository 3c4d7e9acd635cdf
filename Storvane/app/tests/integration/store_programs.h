#pragma once
// The store's programs as tests and benchmarks run them: a copy of the built bundle placed
// where they want it (the Info.plist and the launch-agent template copied, the two executables
// hard-linked, or copied when the folders lie on different file systems), and the processes
// running from a folder, found by their executables' paths.
//
//   std::filesystem::path bundle = storvane::testing::placeStoreBundle(
//       STORVANE_BUNDLE, qan::paths::applications());
//   storvane::testing::stopProcessesUnder(root);    // the store and the service it started

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>
#include <system_error>
#include <thread>
#include <vector>

namespace storvane::testing {

// The processes whose executable path satisfies `match`.
inline std::vector<pid_t> processesWhose(
    const std::function<bool(const std::filesystem::path& executable)>& match) {
    namespace fs = std::filesystem;
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && match(exe)) pids.push_back(std::stoi(name));
    }
    return pids;
}

// The processes running an executable that lies below `folder`.
inline std::vector<pid_t> processesUnder(const std::filesystem::path& folder) {
    std::error_code ec;
    const std::string prefix = std::filesystem::canonical(folder, ec).string() + "/";
    return processesWhose([&](const std::filesystem::path& exe) {
        return exe.string().compare(0, prefix.size(), prefix) == 0;
    });
}

// Ends every process running from `folder`: SIGTERM, and SIGKILL for those still there half
// a second later.
inline void stopProcessesUnder(const std::filesystem::path& folder) {
    for (pid_t pid : processesUnder(folder)) ::kill(pid, SIGTERM);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    for (pid_t pid : processesUnder(folder)) ::kill(pid, SIGKILL);
}

inline std::filesystem::path placeStoreBundle(const std::filesystem::path& built,
                                              const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    const fs::path bundle = folder / "Storvane.app";
    fs::create_directories(bundle / "Contents" / "MacOS");
    fs::create_directories(bundle / "Contents" / "Resources");
    fs::copy_file(built / "Contents" / "Info.plist", bundle / "Contents" / "Info.plist");
    fs::copy_file(built / "Contents" / "Resources" / "servalo.plist",
                  bundle / "Contents" / "Resources" / "servalo.plist");
    for (const char* program : {"Storvane", "Servalo"}) {
        std::error_code ec;
        fs::create_hard_link(built / "Contents" / "MacOS" / program,
                             bundle / "Contents" / "MacOS" / program, ec);
        if (ec) {
            fs::copy_file(built / "Contents" / "MacOS" / program,
                          bundle / "Contents" / "MacOS" / program,
                          fs::copy_options::overwrite_existing);
        }
    }
    return bundle;
}

// Offscreen Qt for the store's programs (and a web engine that runs as root), and a copy of
// the built bundle in `applications`; the copy's store executable.
inline std::filesystem::path prepareOffscreenStore(const std::filesystem::path& built,
                                                   const std::filesystem::path& applications) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 1);
    return placeStoreBundle(built, applications) / "Contents" / "MacOS" / "Storvane";
}

}  // namespace storvane::testing
