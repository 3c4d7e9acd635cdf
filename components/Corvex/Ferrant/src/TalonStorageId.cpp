#include "Ferrant/TalonStorageId.h"

#include <cstdint>
#include <cstdio>

std::string talonStorageId(std::string_view prefix, std::initializer_list<std::string_view> parts) {
    // FNV-1a with a separator after each part, so ("ab", "c") and ("a", "bc") differ.
    uint64_t hash = 1469598103934665603ULL;
    for (std::string_view part : parts) {
        for (unsigned char c : part) {
            hash = (hash ^ c) * 1099511628211ULL;
        }
        hash = (hash ^ 0xffU) * 1099511628211ULL;
    }
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
    return std::string(prefix) + "_" + digits;
}
