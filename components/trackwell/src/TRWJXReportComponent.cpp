#include "Trackwell/TRWJXReportComponent.h"

std::shared_ptr<TRWJXReportComponent> TRWJXReportComponent::build(
    const std::function<void(TRWJXReportComponent&)>& configure) {
    auto component = std::make_shared<TRWJXReportComponent>();
    if (configure) {
        configure(*component);
    }
    component->channel_ = TRWJXReportChannel{component->delegate_, component->provider_};
    TWTrackwellConfiguration& config = component->configuration_;
    config.logger = component->logger_;
    config.listener = component->listener_;
    static_cast<TRWReportSettings&>(config) = *component;
    return component;
}
