#include "SystemLog.h"

#include <cstdio>
#include <string>

namespace qanmac_tessel {

void systemLog(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace qanmac_tessel
