#include "StoreTestEnvironment.h"

#include <fstream>
#include <thread>

#include "tessel/libTessel/Tessel.h"

namespace storvane::testing {

namespace {

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string infoPlistXml(const std::map<std::string, InfoValue>& info) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : info) {
        xml += "  <key>" + escaped(key) + "</key>\n  ";
        if (const auto* text = std::get_if<std::string>(&value)) {
            xml += "<string>" + escaped(*text) + "</string>\n";
        } else if (const auto* number = std::get_if<int64_t>(&value)) {
            xml += "<integer>" + std::to_string(*number) + "</integer>\n";
        } else {
            xml += std::get<bool>(value) ? "<true/>\n" : "<false/>\n";
        }
    }
    return xml + "</dict>\n</plist>\n";
}

StoreTestEnvironment::StoreTestEnvironment() {
    const std::string kv = (root.path() / "kv").string();
    Tessel::initializeTessel(kv, TesselLogInfo);
    // Under this root, so that no test sees a store another test left open.
    publicStore = std::make_unique<QANMacTessel>(Tessel::tesselWithID("public", kv));
}

std::filesystem::path StoreTestEnvironment::writeBundle(
    const std::string& name, const std::map<std::string, InfoValue>& info,
    const std::filesystem::path& folder) {
    const std::filesystem::path bundle = (folder.empty() ? root.path() : folder) / name;
    std::filesystem::create_directories(bundle / "Contents" / "MacOS");
    std::ofstream(bundle / "Contents" / "Info.plist") << infoPlistXml(info);
    return bundle;
}

bool StoreTestEnvironment::waitFor(const std::function<bool()>& condition,
                                   std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace storvane::testing
