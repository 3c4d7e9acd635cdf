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
    // A store shared by every process of the user; none when it cannot be opened.
    std::shared_ptr<Tessel> tesselWithID(const std::string& identifier);
};
