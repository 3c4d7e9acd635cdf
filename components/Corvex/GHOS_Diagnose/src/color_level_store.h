#pragma once
// The colour level ordered by the diagnosis server, kept in the process's standard user
// defaults (the domain of the bundle identifier) as one dictionary for all loggers.

#include <cstdint>
#include <optional>

namespace ghos {

struct ColorLevel {
    int64_t level = 0;
    int64_t endTime = 0;  // whole seconds since 1970
};

std::optional<ColorLevel> loadColorLevel();
void saveColorLevel(const ColorLevel& color);
void removeColorLevel();

}  // namespace ghos
