#include <string>
#include <unistd.h>

#include "GHOS_Diagnose/GHOSConsoleLine.h"

namespace ghos {

void printConsoleLine(std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    const char* data = text.data();
    size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written <= 0) return;
        data += written;
        left -= static_cast<size_t>(written);
    }
}

}  // namespace ghos
