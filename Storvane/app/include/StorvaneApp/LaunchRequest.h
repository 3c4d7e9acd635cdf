#pragma once
// What a start of the store asks for, read from its command line: URLs to open (positional
// arguments with a scheme, and files, which become "file" URLs), and whether it starts in the
// background ("--runBackground" anywhere). Other options are left to their readers.
//
//   LaunchRequest request = LaunchRequest::fromArguments(argc, argv, "/home/u");
//   if (request.urls.empty() && !request.runBackground) ...   // a plain start: a reopen

#include <filesystem>
#include <string>
#include <vector>

struct LaunchRequest {
    std::vector<std::string> urls;
    bool runBackground = false;

    static LaunchRequest fromArguments(int argc, const char* const* argv,
                                       const std::filesystem::path& workingFolder);
};
