#pragma once
// What the exposure SDK knows of a view: the ids and parameters stored on it. The UI layer
// keeps one of these per view it traces; code that reports without a UI makes one by hand.
//
//   auto page = std::make_shared<TWView>();
//   page->setTk_pageId("pg_home");
//   auto button = std::make_shared<TWView>();
//   button->setTk_elementId("btn_open");
//   button->setTk_pageView(page);
//   button->tk_setElementParams()({{"app_id", "42"}});
//   TWTrackwell::sharedInstance().reportClickEventWithView(button);
//
// Every member may be called from any thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class TWView {
  public:
    TWView() = default;
    virtual ~TWView() = default;
    TWView(const TWView&) = delete;
    TWView& operator=(const TWView&) = delete;

    // A view with a page id stands for a page.
    std::string tk_pageId() const;
    virtual void setTk_pageId(const std::string& pageId);

    std::string tk_elementId() const;
    virtual void setTk_elementId(const std::string& elementId);

    // The page an element belongs to, held without owning it.
    std::shared_ptr<TWView> tk_pageView() const;
    void setTk_pageView(const std::weak_ptr<TWView>& pageView);

    // Merges the given object into the element parameters and returns them; anything that is
    // not an object leaves them as they are. The callback is valid while the view lives.
    std::function<nlohmann::json(const nlohmann::json&)> tk_setElementParams();
    nlohmann::json elementParams() const;

    // Whether the listener hears when this view's exposure starts and ends.
    bool tk_elementExposureCallbackEnabled() const;
    void setTk_elementExposureCallbackEnabled(bool enabled);

    // Milliseconds since 1970 of the last recorded exposure; none before the first one or
    // after the record was cleared.
    std::optional<int64_t> lastExposureTime() const;
    void recordExposure(int64_t atMilliseconds);
    void clearExposureRecord();

  private:
    mutable std::mutex mutex_;
    std::string pageId_;
    std::string elementId_;
    std::weak_ptr<TWView> pageView_;
    nlohmann::json elementParams_ = nlohmann::json::object();
    bool exposureCallbackEnabled_ = false;
    std::optional<int64_t> lastExposure_;
};
