#pragma once
// The update feed: a JSON document listing the available updates.
//
//   {"items": [{"version": "3.2.0", "displayVersion": "3.2", "url": "https://.../u.zip",
//               "length": 1234, "channel": "", "edSignature": "<base64>"}]}

#include <optional>
#include <string>
#include <vector>

#include "qan/error/qan_error.h"
#include "upgrade/SUAppcastItem.h"

class SUAppcast {
  public:
    // None, with the reason, when the text is not such a document; items without a version or
    // URL are left out.
    static std::optional<std::vector<SUAppcastItem>> parse(const std::string& text,
                                                           QANError* error);
    // The newest item whose version is above `currentVersion`, compared number by number.
    static std::optional<SUAppcastItem> newestNewerThan(const std::vector<SUAppcastItem>& items,
                                                        const std::string& currentVersion);
    // <0, 0, >0 like strcmp, for dotted versions ("3.10" > "3.9").
    static int compareVersions(const std::string& a, const std::string& b);
};
