#pragma once
// The facade's copy of one update of the feed, as the external delegates receive it.

#include <cstdint>
#include <string>

#include "upgrade/SUAppcastItem.h"

struct QANAppcastItem {
    std::string versionString;
    std::string displayVersionString;
    std::string fileURL;
    uint64_t contentLength = 0;
    std::string channel;

    static QANAppcastItem from(const SUAppcastItem& item) {
        return {item.versionString, item.displayVersionString, item.fileURL, item.contentLength,
                item.channel};
    }
    bool operator==(const QANAppcastItem&) const = default;
};
