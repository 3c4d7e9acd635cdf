#include "StorvaneApp/StoreAlerts.h"

#include "StoreLog.h"

StoreAlerts& StoreAlerts::shared() {
    static StoreAlerts alerts;
    return alerts;
}

int StoreAlerts::run(const Request& request) {
    Presenter presenter;
    {
        std::lock_guard lock(mutex_);
        presenter = presenter_;
    }
    if (presenter) return presenter(request);
    const int last = request.buttons.empty() ? 0 : static_cast<int>(request.buttons.size()) - 1;
    STORE_LOG_WARN("StoreAlerts", "nobody to ask \"%@\" (%@); answered with \"%@\"",
                   request.message.c_str(), request.informativeText.c_str(),
                   request.buttons.empty() ? "" : request.buttons.back().c_str());
    return last;
}

void StoreAlerts::setPresenter(Presenter presenter) {
    std::lock_guard lock(mutex_);
    presenter_ = std::move(presenter);
}
