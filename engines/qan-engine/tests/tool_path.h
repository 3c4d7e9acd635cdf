#pragma once
// Test helpers for the tools the engine looks up on PATH: a folder of fake tools made of shell
// scripts, and PATH pointing only at it for the life of the guard.
//
//   qan_engine::testing::ToolFolder tools(root.path() / "bin");
//   tools.add("wine", "echo \"$@\" > " + argsFile.string() + "\nexec sleep 300\n");
//   qan_engine::testing::PathGuard path(tools.path());

#include <filesystem>
#include <optional>
#include <string>

namespace qan_engine::testing {

class ToolFolder {
  public:
    explicit ToolFolder(std::filesystem::path folder);
    const std::filesystem::path& path() const { return folder_; }
    // An executable "#!/bin/sh" script named `name` with `body`.
    void add(const std::string& name, const std::string& body) const;

  private:
    std::filesystem::path folder_;
};

class PathGuard {
  public:
    explicit PathGuard(const std::filesystem::path& only);
    ~PathGuard();
    PathGuard(const PathGuard&) = delete;
    PathGuard& operator=(const PathGuard&) = delete;

  private:
    std::optional<std::string> saved_;
};

}  // namespace qan_engine::testing
