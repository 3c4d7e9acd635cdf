#pragma once
// Fakes for the helpers of the product's other programs: a workspace that records what it is
// asked, app bundles written into a private root, and a public store of the test's own.

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "KestromApps/QANWorkspace.h"
#include "QANMacTessel/QANMacTessel.h"
#include "tessel/libTessel/Tessel.h"

namespace apps_test {

struct FakeWorkspace : QANWorkspace {
    std::vector<QANRunningApplication> running;
    std::set<pid_t> refusesToEnd;  // still running after terminate()
    std::vector<std::string> calls;
    std::string openError;  // a non-empty text makes every open fail
    pid_t nextPid = 500;

    std::vector<QANRunningApplication> runningApplicationsWithBundleIdentifier(
        const std::string& id) override {
        std::vector<QANRunningApplication> found;
        for (const auto& app : running) {
            if (app.bundleIdentifier == id) found.push_back(app);
        }
        return found;
    }
    bool isRunning(pid_t pid) override {
        for (const auto& app : running) {
            if (app.pid == pid) return true;
        }
        return false;
    }
    bool terminate(pid_t pid) override {
        calls.push_back("terminate " + std::to_string(pid));
        if (!refusesToEnd.count(pid)) end(pid);
        return !refusesToEnd.count(pid);
    }
    bool forceTerminate(pid_t pid) override {
        calls.push_back("force " + std::to_string(pid));
        end(pid);
        return true;
    }
    void openApplication(const std::string& bundle, const QANOpenOptions& options,
                         QANOpenCompletion completion) override {
        std::string call = "open " + bundle;
        for (const auto& arg : options.arguments) call += " " + arg;
        for (const auto& [k, v] : options.environment) call += " " + k + "=" + v;
        call += options.activates ? " activated" : " background";
        calls.push_back(call);
        answer(completion);
    }
    void openURL(const std::string& url, const std::optional<std::string>& bundle,
                 const QANOpenOptions&, QANOpenCompletion completion) override {
        calls.push_back("url " + url + " with " + bundle.value_or("default handler"));
        answer(completion);
    }
    std::optional<std::string> urlForApplicationWithBundleIdentifier(
        const std::string& id) override {
        calls.push_back("lookup " + id);
        return std::nullopt;
    }

    void answer(const QANOpenCompletion& completion) {
        if (!completion) return;
        if (openError.empty()) {
            completion(nextPid++, "");
        } else {
            completion(std::nullopt, openError);
        }
    }
    void end(pid_t pid) {
        std::erase_if(running, [pid](const QANRunningApplication& a) { return a.pid == pid; });
    }
};

// Writes an app bundle with an Info.plist and an executable script.
inline std::filesystem::path writeBundle(const std::filesystem::path& bundle,
                                         const std::string& identifier,
                                         const std::string& version = "1.0",
                                         const std::string& build = "1",
                                         const std::string& script = "#!/bin/sh\nexit 0\n") {
    namespace fs = std::filesystem;
    fs::create_directories(bundle / "Contents/MacOS");
    const std::string name = bundle.stem().string();
    std::ofstream(bundle / "Contents/Info.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        << "<key>CFBundleIdentifier</key><string>" << identifier << "</string>"
        << "<key>CFBundleExecutable</key><string>" << name << "</string>"
        << "<key>CFBundleShortVersionString</key><string>" << version << "</string>"
        << "<key>CFBundleVersion</key><string>" << build << "</string></dict></plist>\n";
    fs::path exe = bundle / "Contents/MacOS" / name;
    std::ofstream(exe) << script;
    fs::permissions(exe, fs::perms::owner_all);
    return bundle;
}

inline std::unique_ptr<QANMacTessel> privateStore(const std::filesystem::path& root) {
    Tessel::initializeTessel((root / "kv").string(), TesselLogInfo);
    return std::make_unique<QANMacTessel>(Tessel::tesselWithID("public", (root / "kv").string()));
}

}  // namespace apps_test
