#pragma once
// One event as the exposure SDK hands it to the host after formatting.
//
//   bool jxReportEvent(const TRWReportEvent& event) override {
//       if (event.eventId == "jx_clck") use(event.params.value("jx_eid", ""));
//       return true;
//   }

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "Trackwell/TWView.h"

// Codes the channel reports at once (aging type 1).
inline constexpr const char* TRWEventAppActive = "jx_act";
inline constexpr const char* TRWEventVisit = "jx_vst";
inline constexpr const char* TRWEventAppIn = "jx_appin";
inline constexpr const char* TRWEventAppOut = "jx_appout";
inline constexpr const char* TRWEventImpression = "jx_imp";
inline constexpr const char* TRWEventClick = "jx_clck";

struct TRWReportEvent {
    std::string eventId;
    nlohmann::json params = nlohmann::json::object();     // formatted
    nlohmann::json rawParams = nlohmann::json::object();  // as the caller gave them
    std::shared_ptr<TWView> view;                         // none for events reported by code
    std::string appKey;
    int eventAgingType = 0;
    bool isHitSampling = true;

    // 1 for the codes reported at once, else 0.
    static int agingTypeForEvent(const std::string& eventId);
};
