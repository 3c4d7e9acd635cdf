#pragma once
// Engine bundles and property lists written by the test.

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace kestrom::testing {

// One <key>/<value> pair of an XML property list; `value` is the XML element, e.g.
// "<string>1.0</string>" or "<integer>3</integer>".
using PlistEntry = std::pair<std::string, std::string>;

inline void writePlist(const std::filesystem::path& file, const std::vector<PlistEntry>& entries) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : entries) out << "<key>" << key << "</key>" << value << "\n";
    out << "</dict>\n</plist>\n";
}

inline std::string text(const std::string& value) { return "<string>" + value + "</string>"; }
inline std::string integer(long value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

// A bundle at `bundle` with the Info.plist entries and, when `executable` is given, that file
// under Contents/MacOS.
inline void writeBundle(const std::filesystem::path& bundle, const std::vector<PlistEntry>& info,
                        const std::string& executable = "") {
    writePlist(bundle / "Contents/Info.plist", info);
    if (!executable.empty()) {
        std::filesystem::create_directories(bundle / "Contents/MacOS");
        std::ofstream(bundle / "Contents/MacOS" / executable) << "#!";
    }
}

}  // namespace kestrom::testing
