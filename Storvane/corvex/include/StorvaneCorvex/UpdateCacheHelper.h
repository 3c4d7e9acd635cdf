#pragma once
// Clears what the update framework left of a target's downloads in that target's Caches
// folder, after a failure to resume an update it had already downloaded (code 1004).
//
//   UpdateCacheHelper::removeUpdateCacheDirectories("com.velmora.qanmac.engine");
//
// The folder is qan::paths::caches(<bundle id>); every entry whose lower-cased name holds the
// framework's download marker is removed whole. A bundle id that is empty or not one plain
// path component is refused. A failed entry is logged and does not stop the others.

#include <string>

class UpdateCacheHelper {
  public:
    static void removeUpdateCacheDirectories(const std::string& bundleId);
};
