#pragma once
// Class-level entries into the shared analytics SDK.
//
//   ZirizBaseInterface::setAppVersion(storeVersion);   // none and "" are ignored

#include <optional>
#include <string>

class ZirizBaseInterface {
  public:
    // Sets the app version of the shared SDK's base information.
    static void setAppVersion(const std::optional<std::string>& version);
};
