#pragma once
// A traced view with the report values the reporting facade reads: card id, custom page id,
// immediate-report flag and the exposure callback.
//
//   auto card = std::make_shared<QANReportView>();
//   card->setTk_cardId("card_top");            // also switches the exposure callback on
//   card->setTk_elementExposureCallbackBlock([](bool exposed) { ... });
//
// collect() lets an element take the card and page of its ancestors; the UI layer, which knows
// the view tree, overrides it. Any thread may call any member.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "Trackwell/TWView.h"

class QANReportView : public TWView {
  public:
    using ExposureBlock = std::function<void(bool exposed)>;

    // An empty value is ignored; a non-empty one also switches the exposure callback on.
    std::optional<std::string> tk_cardId() const;
    void setTk_cardId(const std::string& cardId);

    // An empty value clears it.
    std::optional<std::string> tk_customPageId() const;
    void setTk_customPageId(const std::string& pageId);

    bool tk_reportImmediately() const;
    void setTk_reportImmediately(bool immediately);

    // A non-empty block also switches the exposure callback on.
    ExposureBlock tk_elementExposureCallbackBlock() const;
    void setTk_elementExposureCallbackBlock(ExposureBlock block);

    // Runs on the main thread before an event of this view is handed on.
    virtual void collect() {}

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> cardId_;
    std::optional<std::string> customPageId_;
    bool reportImmediately_ = false;
    ExposureBlock exposureBlock_;
};
