#include "StorvaneApp/LaunchRequest.h"

#include <string_view>

#include "StorvaneApp/StoreURL.h"

LaunchRequest LaunchRequest::fromArguments(int argc, const char* const* argv,
                                           const std::filesystem::path& workingFolder) {
    LaunchRequest request;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i] ? argv[i] : "";
        if (argument.empty()) continue;
        if (argument == "--runBackground") {
            request.runBackground = true;
            continue;
        }
        if (argument.front() == '-') continue;
        if (argument.find("://") != std::string_view::npos || argument.substr(0, 5) == "file:") {
            if (StoreURL::parse(argument)) request.urls.emplace_back(argument);
            continue;
        }
        std::filesystem::path path(argument);
        if (path.is_relative()) path = workingFolder / path;
        request.urls.push_back(StoreURL::fileURLForPath(path.lexically_normal().string()));
    }
    return request;
}
