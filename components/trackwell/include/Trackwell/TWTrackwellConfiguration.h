#pragma once
// The settings the SDK runs with, copied from the reporting component at its build.

#include "Trackwell/TWTrackwellListenerInterface.h"
#include "Trackwell/TWTrackwellLoggerInterface.h"

// How the SDK hooks the delegates of traced views.
struct TRWHookConfig {
    int delegateHookMethod = 0;
};

// What the reporting component hands on to the SDK's configuration unchanged.
struct TRWReportSettings {
    TRWHookConfig hookConfig;
    int viewInteractPolicy = 0;
    int viewExposurePolicy = 1;
    int viewEndExposurePolicy = 0;
    bool pageLink = false;
    bool debugMode = false;
};

class TWTrackwellConfiguration : public TRWReportSettings {
  public:
    // Non-owning: the logger and listener must outlive the SDK's use of them.
    TWTrackwellLoggerInterface* logger = nullptr;
    TWTrackwellListenerInterface* listener = nullptr;

    bool isCachedViewVisilble() const { return cachedViewVisible_; }
    void setIsCachedViewVisilble(bool on) { cachedViewVisible_ = on; }
    bool lessViewDetection = false;
    bool viewDetectionMonitor = false;

  private:
    bool cachedViewVisible_ = false;
};
