#pragma once
// Property-list files (XML or binary) read as JSON values, for code outside this library.
//
//   std::optional<nlohmann::json> info =
//       QANPlistReader::readDictionary(bundle / "Contents/Info.plist");
//   if (info && info->contains("CFBundleShortVersionString")) ...

#include <filesystem>
#include <optional>

#include <nlohmann/json.hpp>

class QANPlistReader {
  public:
    // The top-level dictionary, or std::nullopt when the file cannot be read or parsed or its
    // top level is not a dictionary. Integers become numbers, dates ISO 8601 text, data the
    // bytes as an array of numbers.
    static std::optional<nlohmann::json> readDictionary(const std::filesystem::path& file);
};
