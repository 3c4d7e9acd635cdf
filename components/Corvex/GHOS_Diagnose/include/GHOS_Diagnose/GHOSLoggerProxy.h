#pragma once
// The process-wide forwarder to the default program logger.
//
//   GHOSLoggerProxy::defaultProxy().setLogger(fileLogger);      // done by the facade's set-up
//   GHOSLoggerProxy::defaultProxy().log(2, "GHDiagnose", __FILE__, __func__, __LINE__, "x=%d", 1);
//
// Without a logger every call does nothing and answers none / false.

#include <memory>
#include <mutex>

#include "GHOS_Diagnose/GHLoggingIMPProtocol.h"

class GHOSLoggerProxy final : public GHLoggingIMPProtocol {
  public:
    static GHOSLoggerProxy& defaultProxy();

    std::shared_ptr<GHLoggingIMPProtocol> logger() const;
    void setLogger(std::shared_ptr<GHLoggingIMPProtocol> logger);

    GH_LOGGING_IMP_OVERRIDES;

  private:
    mutable std::mutex mutex_;
    std::shared_ptr<GHLoggingIMPProtocol> logger_;
};
