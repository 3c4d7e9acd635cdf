#include "Trackwell/TRWReportEvent.h"

#include <array>
#include <string_view>

int TRWReportEvent::agingTypeForEvent(const std::string& eventId) {
    static constexpr std::array<std::string_view, 4> kAtOnce = {TRWEventAppActive, TRWEventVisit,
                                                                TRWEventAppIn, TRWEventAppOut};
    for (std::string_view code : kAtOnce) {
        if (eventId == code) {
            return 1;
        }
    }
    return 0;
}
