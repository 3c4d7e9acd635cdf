#pragma once
// What the software-update framework reports about one update of the feed, and the records it
// hands to delegates and user drivers.

#include <cstdint>
#include <map>
#include <string>

struct SUAppcastItem {
    std::string versionString;
    std::string displayVersionString;
    std::string fileURL;
    uint64_t contentLength = 0;
    std::string channel;
    std::string edSignature;  // Ed25519 signature of the archive, base64; empty when unsigned
};

// The download request of an update; delegates may add headers.
struct SUDownloadRequest {
    std::string url;
    std::map<std::string, std::string> headers;
};

// The kinds of update check: 0 user-initiated, 1 background, 2 information only.
using SUUpdateCheck = uint64_t;
