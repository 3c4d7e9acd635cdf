#pragma once
// The analytics SDK's base information: what every event carries besides its own parameters.
//
//   ZirizReport::sharedInstance().getCommonParams().setAppVersion("3.2.0.118");
//
// Every member may be called from any thread.

#include <mutex>
#include <string>

class ZirizBaseInfo {
  public:
    void setAppVersion(const std::string& version);
    std::string appVersion() const;

  private:
    mutable std::mutex mutex_;
    std::string appVersion_;
};
