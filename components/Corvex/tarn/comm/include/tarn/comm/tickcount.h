#pragma once
// A monotonic time stamp that never reads 0 once taken: it counts from 2000000000 at library
// load.
//
//   tickcount_t begin(true);
//   ...
//   uint64_t spent = tickcount_t(true).get() - begin.get();

#include <stdint.h>

class tickcount_t {
  public:
    explicit tickcount_t(bool now = false);
    tickcount_t& gettickcount();
    uint64_t get() const { return value_; }

  private:
    uint64_t value_ = 0;
};
