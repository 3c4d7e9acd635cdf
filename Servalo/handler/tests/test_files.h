#pragma once
// Small file helpers for the tests.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace servalo::handler::testing {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

}  // namespace servalo::handler::testing
