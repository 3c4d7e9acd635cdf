#pragma once
// At most `times` automatic uploads per `timeInterval` seconds.
//
//   auto strategy = std::make_shared<GHLogFrequencyControlStrategy>();
//   strategy->setTimes(1);
//   strategy->setTimeInterval(60);

#include <cstdint>

class GHLogFrequencyControlStrategy {
  public:
    void setTimes(int64_t times) { times_ = times; }
    void setTimeInterval(double seconds) { timeInterval_ = seconds; }
    int64_t times() const { return times_; }
    double timeInterval() const { return timeInterval_; }

  private:
    int64_t times_ = 0;
    double timeInterval_ = 0;
};
