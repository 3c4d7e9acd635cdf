#pragma once
// Single values in the running program's own user-defaults domain.

#include <mutex>
#include <optional>
#include <string>

namespace kestrom::detail {

// The program's bundle identifier, or "QANAppNoBundleId" before one is set.
std::string standardDefaultsDomain();

std::optional<std::string> readStandardDefaultsText(const std::string& key);
// Writes the value through to disk at once; false (with `failure`) when the domain cannot be
// read or written. A domain file that cannot be parsed is left as it is.
bool writeStandardDefaultsText(const std::string& key, const std::string& value,
                               std::string& failure);

}  // namespace kestrom::detail
