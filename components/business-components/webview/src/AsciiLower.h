#pragma once
// Hosts, schemes, extensions and digests compare ignoring ASCII case.

#include <algorithm>
#include <cctype>
#include <string>

namespace kestrom::webview {

inline std::string asciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace kestrom::webview
