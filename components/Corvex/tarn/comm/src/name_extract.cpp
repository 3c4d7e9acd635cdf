#include "tarn/comm/name_extract.h"

#include <string.h>

extern "C" {

const char* ExtractFileName(const char* path) {
    if (path == nullptr) return "";
    const char* separator = strrchr(path, '\\');
    if (separator == nullptr) separator = strrchr(path, '/');
    if (separator != nullptr && separator[1] != '\0') return separator + 1;
    return path;
}

void ExtractFunctionName(const char* src, char* dst, size_t size) {
    if (src == nullptr || dst == nullptr || size == 0) return;

    const char* begin = src;
    const char* end = nullptr;
    for (const char* p = src; *p != '\0'; ++p) {
        if (*p == ' ' && end == nullptr) {
            begin = p + 1;
        } else if (p[0] == ':' && p[1] == ':') {
            begin = p + 2;
            ++p;
        } else if (*p == '(') {
            end = p;
        } else if (*p == ':' || *p == ']') {
            end = p;
            break;
        }
    }

    const char* from = src;
    size_t count = strlen(src);
    if (end != nullptr && end - begin >= 2) {
        from = begin;
        count = static_cast<size_t>(end - begin);
    }
    if (count > size - 1) count = size - 1;
    memcpy(dst, from, count);
    dst[count] = '\0';
}

}  // extern "C"
