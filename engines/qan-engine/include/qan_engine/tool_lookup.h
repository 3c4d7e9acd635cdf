#pragma once
// Finds a helper tool (aapt, wine) the way a shell would: the first executable regular file of
// that name in a folder of PATH.
//
//   if (auto wine = qan_engine::findTool("wine")) run({wine->string(), exe});

#include <filesystem>
#include <optional>
#include <string_view>

namespace qan_engine {

std::optional<std::filesystem::path> findTool(std::string_view name);

}  // namespace qan_engine
