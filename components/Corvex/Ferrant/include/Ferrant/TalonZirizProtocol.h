#pragma once
// Event reports from the services to the analytics SDK.

#include <map>
#include <string>

class TalonZirizProtocol {
  public:
    virtual ~TalonZirizProtocol() = default;
    virtual void reportEvent(const std::string& eventId,
                             const std::map<std::string, std::string>& params) = 0;
};
