#pragma once
// One analytics event.
//
//   auto event = ZirizEvent::realTimeEventWithCode("QAN_LAUNCH", appKey, {{"from", "dock"}});
//   ZirizReport::sharedInstance().reportEvent(event);

#include <string>

#include <nlohmann/json.hpp>

class ZirizEvent {
  public:
    // A real-time event marked successful. Parameters that are not a JSON object are replaced
    // by an empty object, so every event carries a parameter dictionary.
    static ZirizEvent realTimeEventWithCode(const std::string& code, const std::string& appKey,
                                            const nlohmann::json& params);

    const std::string& code() const { return code_; }
    const std::string& appKey() const { return appKey_; }
    const nlohmann::json& params() const { return params_; }
    bool isRealTime() const { return isRealTime_; }
    bool isSuccess() const { return isSuccess_; }

  private:
    std::string code_;
    std::string appKey_;
    nlohmann::json params_ = nlohmann::json::object();
    bool isRealTime_ = false;
    bool isSuccess_ = false;
};
