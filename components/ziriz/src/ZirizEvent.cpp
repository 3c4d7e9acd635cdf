#include "ziriz/ZirizEvent.h"

ZirizEvent ZirizEvent::realTimeEventWithCode(const std::string& code, const std::string& appKey,
                                             const nlohmann::json& params) {
    ZirizEvent event;
    event.code_ = code;
    event.appKey_ = appKey;
    if (params.is_object()) {
        event.params_ = params;
    }
    event.isRealTime_ = true;
    event.isSuccess_ = true;
    return event;
}
