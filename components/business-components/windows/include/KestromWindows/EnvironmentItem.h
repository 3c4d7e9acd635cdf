#pragma once
// One row of the environment check table.

#include <string>

namespace kestrom::windows {

struct EnvironmentItem {
    std::string title;
    std::string value;

    bool operator==(const EnvironmentItem&) const = default;
};

}  // namespace kestrom::windows
