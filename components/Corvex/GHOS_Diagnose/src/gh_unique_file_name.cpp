#include <filesystem>

#include "GHOS_Diagnose/GHUniqueFileName.h"

std::string GHUniqueFileName::make(const std::string& name,
                                   const std::function<bool(const std::string&)>& isTaken) {
    if (!isTaken(name)) return name;
    const std::filesystem::path path(name);
    const std::string stem = path.stem().string();
    const std::string extension = path.extension().string();  // with its dot, or empty
    for (unsigned long n = 1;; ++n) {
        std::string candidate = stem + "(" + std::to_string(n) + ")" + extension;
        if (!isTaken(candidate)) return candidate;
    }
}
