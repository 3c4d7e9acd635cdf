#pragma once
// The exposure reporting SDK: formats every event (the host's own and the element exposures
// and clicks) with the view's ids and the host's public values, and hands it to the host's
// channel report delegate.
//
//   auto& sdk = TWTrackwell::sharedInstance();
//   sdk.setDocumentPath(reportFolder);
//   sdk.startWithComponent(TRWJXReportComponent::build([&](TRWJXReportComponent& c) {
//       c.setJxReportDelegate(&reporter);
//   }));
//   sdk.reportWithEvent("show_app", {{"appid", "42"}}, nullptr);
//
// Formatted events reach the delegate on the reporting caller's thread, never under a lock of
// the SDK. Events reported before the start are held and delivered at the start, in order;
// events reported while those go out are delivered after them.
// Every member may be called from any thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Trackwell/TRWJXReportComponent.h"
#include "Trackwell/TRWReportEvent.h"
#include "Trackwell/TWView.h"

class TWTrackwell {
  public:
    static TWTrackwell& sharedInstance();

    TWTrackwell() = default;
    TWTrackwell(const TWTrackwell&) = delete;
    TWTrackwell& operator=(const TWTrackwell&) = delete;

    // An empty path means the user's Documents folder.
    void setDocumentPath(const std::string& path);
    std::filesystem::path documentPath() const;

    // A null component is refused (logged). A second start replaces the component.
    void startWithComponent(const std::shared_ptr<TRWJXReportComponent>& component);
    bool isStarted() const;
    std::shared_ptr<TRWJXReportComponent> component() const;

    // An empty code is dropped with a log line. `args` that are not an object count as none.
    void reportWithEvent(const std::string& eventId, const nlohmann::json& args,
                         const std::shared_ptr<TWView>& view);
    // Records the exposure at the current time and reports "jx_imp" at once.
    void reportImpEventWithView(const std::shared_ptr<TWView>& view);
    // Reports "jx_clck".
    void reportClickEventWithView(const std::shared_ptr<TWView>& view);
    // Clears the view's exposure record so that it can be exposed again.
    void setNeedForceExpose(const std::shared_ptr<TWView>& view);

    // Called by the view tracer when a view's exposure starts and ends; the listener hears of
    // it only for views whose exposure callback is switched on.
    void viewDidStartExposure(const std::shared_ptr<TWView>& view);
    void viewDidEndExposure(const std::shared_ptr<TWView>& view, int64_t elapsedTimeMs);

    // The event as it would be delivered now: the caller's parameters, the view's element and
    // page ids, its element parameters as "udf_kv", then the provider's public values.
    TRWReportEvent formatEvent(const std::string& eventId, const nlohmann::json& args,
                               const std::shared_ptr<TWView>& view) const;

  private:
    struct Pending {
        std::string eventId;
        nlohmann::json args;
        std::shared_ptr<TWView> view;
    };

    void log(int level, const std::string& text) const;
    void deliver(const Pending& pending);

    mutable std::mutex mutex_;
    std::string documentPath_;
    std::shared_ptr<TRWJXReportComponent> component_;
    std::vector<Pending> held_;
    bool draining_ = false;  // a start is delivering held_; new events queue behind them
};
