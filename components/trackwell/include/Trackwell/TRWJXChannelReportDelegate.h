#pragma once
// The host's hand-off of every formatted event.

#include "Trackwell/TRWReportEvent.h"

class TRWJXChannelReportDelegate {
  public:
    virtual ~TRWJXChannelReportDelegate() = default;
    virtual bool jxReportEvent(const TRWReportEvent& event) = 0;
};
