#pragma once
// The analytics SDK's start-up configuration; a default-made value holds the SDK's defaults.
//
//   ZirizReport::sharedInstance().startWithAppkey("key", ZirizReportConfig());

class ZirizReportConfig {
  public:
    ZirizReportConfig() = default;

    // Events are taken only while reporting is on.
    bool eventReportEnabled = true;
};
