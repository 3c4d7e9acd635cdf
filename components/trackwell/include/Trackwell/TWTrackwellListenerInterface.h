#pragma once
// Told when the exposure of a view whose exposure callback is switched on starts and ends.

#include <cstdint>
#include <memory>

class TWTrackwell;
class TWView;

class TWTrackwellListenerInterface {
  public:
    virtual ~TWTrackwellListenerInterface() = default;
    // The exposure of `view` started (didCapturedExposuringView).
    virtual void trackwell(TWTrackwell& sdk, const std::shared_ptr<TWView>& view) = 0;
    // The exposure of `view` ended after `elapsedTimeMs` milliseconds (didEndExposureView).
    virtual void trackwell(TWTrackwell& sdk, const std::shared_ptr<TWView>& view,
                           int64_t elapsedTimeMs) = 0;
};
