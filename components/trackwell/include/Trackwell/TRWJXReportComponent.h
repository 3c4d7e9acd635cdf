#pragma once
// The reporting component the SDK starts with.
//
//   auto component = TRWJXReportComponent::build([&](TRWJXReportComponent& c) {
//       c.setLogger(&logger);
//       c.setJxReportDelegate(&reporter);
//       c.setPublicParamsProvider(&provider);
//       c.viewExposurePolicy = 2;
//       c.configuration().setIsCachedViewVisilble(true);
//   });
//   TWTrackwell::sharedInstance().startWithComponent(component);

#include <functional>
#include <memory>

#include "Trackwell/TRWJXChannelReportDelegate.h"
#include "Trackwell/TRWJXPublicParamsProvider.h"
#include "Trackwell/TWTrackwellConfiguration.h"

// The channel an event leaves by: the host's delegate and public-value provider.
struct TRWJXReportChannel {
    TRWJXChannelReportDelegate* delegate = nullptr;
    TRWJXPublicParamsProvider* provider = nullptr;
};

class TRWJXReportComponent : public TRWReportSettings {
  public:
    // A component with UDF node format mode 1, a fresh hook configuration, view interact
    // policy 0, exposure policy 1 and end-exposure policy 0; `configure` may change any of
    // them. Afterwards the channel is connected and the settings copied into configuration().
    static std::shared_ptr<TRWJXReportComponent> build(
        const std::function<void(TRWJXReportComponent&)>& configure);

    // Non-owning: each must outlive the SDK's use of it.
    void setLogger(TWTrackwellLoggerInterface* logger) { logger_ = logger; }
    void setJxReportDelegate(TRWJXChannelReportDelegate* delegate) { delegate_ = delegate; }
    void setJxReportListener(TWTrackwellListenerInterface* listener) { listener_ = listener; }
    void setPublicParamsProvider(TRWJXPublicParamsProvider* provider) { provider_ = provider; }

    TWTrackwellLoggerInterface* logger() const { return logger_; }
    TRWJXChannelReportDelegate* jxReportDelegate() const { return delegate_; }
    TWTrackwellListenerInterface* jxReportListener() const { return listener_; }
    TRWJXPublicParamsProvider* publicParamsProvider() const { return provider_; }

    int udfNodeFormatMode = 1;

    TWTrackwellConfiguration& configuration() { return configuration_; }
    const TWTrackwellConfiguration& configuration() const { return configuration_; }
    const TRWJXReportChannel& channel() const { return channel_; }

  private:
    TWTrackwellLoggerInterface* logger_ = nullptr;
    TRWJXChannelReportDelegate* delegate_ = nullptr;
    TWTrackwellListenerInterface* listener_ = nullptr;
    TRWJXPublicParamsProvider* provider_ = nullptr;
    TWTrackwellConfiguration configuration_;
    TRWJXReportChannel channel_;
};
