#pragma once
// The key-value stores of the log-diagnosis SDK.
//
//   auto store = GHTesselFactoryImpl::sharedInstance().tesselWithID("ghlog.upload");

#include <memory>
#include <string>

class Tessel;

class GHTesselFactoryImpl {
  public:
    static GHTesselFactoryImpl& sharedInstance();
    // A store of this process alone (single-process) under the program's Application Support
    // folder (its bundle identifier, "unknown" without one); none for an empty identifier or
    // when it cannot be opened.
    std::shared_ptr<Tessel> tesselWithID(const std::string& identifier);
};
