#pragma once
// The one-shot status query of the context-menu host: whether the product's file-manager
// extension is usable, as one JSON object {"protocol": 1, "state": ..., "application": ...}.
//
//   std::string answer = ContextMenuExtensionStatus::query(QANMainBundle::main().bundlePath());
//   fwrite(answer.data(), 1, answer.size(), stdout);          // no line break after it
//
// States: "unknown" (no bundle, not an ".app", no plug-ins folder, or not exactly one plug-in
// declaring the extension point), "unavailable" (the extension's Info.plist does not declare
// the file-manager extension point), otherwise "disabled" until the extension itself exists to
// report whether it is on. The plug-ins are data: each "<bundle>/Contents/PlugIns/<X>" with its
// "Contents/Info.plist". Nothing here needs a display.

#include <filesystem>
#include <string>

class ContextMenuExtensionStatus {
  public:
    static constexpr const char* kExtensionName = "Foldwise.appex";
    static constexpr const char* kExtensionPoint = "com.apple.FinderSync";

    static std::string stateOf(const std::filesystem::path& bundle);
    // The whole answer; `bundle` with symbolic links resolved, empty when there is none.
    static std::string query(const std::filesystem::path& bundle);
};
