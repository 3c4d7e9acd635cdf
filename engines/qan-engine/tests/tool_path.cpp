#include "tool_path.h"

#include <cstdlib>
#include <fstream>

namespace qan_engine::testing {

ToolFolder::ToolFolder(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
}

void ToolFolder::add(const std::string& name, const std::string& body) const {
    const std::filesystem::path script = folder_ / name;
    std::ofstream(script) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
}

PathGuard::PathGuard(const std::filesystem::path& only) {
    if (const char* path = std::getenv("PATH")) saved_ = path;
    ::setenv("PATH", only.c_str(), 1);
}

PathGuard::~PathGuard() {
    if (saved_)
        ::setenv("PATH", saved_->c_str(), 1);
    else
        ::unsetenv("PATH");
}

}  // namespace qan_engine::testing
