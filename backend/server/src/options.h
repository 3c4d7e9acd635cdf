#pragma once
// The stand-in's command line:
//
//   qan-backend [--port N] [--data <folder>] [--settings <backend.json>] [--script <file>]
//
// --port 0 (the default) takes an ephemeral port; the port is always the first line of
// standard output, written once the stand-in answers. --data defaults to the "data" folder
// beside the program (where the build puts the sample catalogue).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qan_backend {

struct Options {
    uint16_t port = 0;
    std::filesystem::path dataFolder;
    std::filesystem::path settingsFile;  // empty: none
    std::filesystem::path scriptFile;    // empty: none
    bool help = false;

    // None, with the reason, for an unknown flag, a missing value or a port out of range.
    static std::optional<Options> parse(const std::vector<std::string>& args, std::string& error);
    static const char* usage();
};

}  // namespace qan_backend
