#include "tarn/comm/string_cast.h"

#include <charconv>
#include <stdio.h>

string_cast::string_cast(const void* pointer) {
    char text[32] = {0};
    snprintf(text, sizeof(text), "%p", pointer);
    own_ = text;
}

std::string string_cast::FromDouble(double value) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof(text), value);
    return std::string(text, result.ptr);
}
