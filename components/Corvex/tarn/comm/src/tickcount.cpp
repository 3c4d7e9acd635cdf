#include "tarn/comm/tickcount.h"

#include "tarn/comm/time_utils.h"

namespace {
constexpr uint64_t kTickBase = 2000000000ULL;
// Taken once when the library is loaded.
const uint64_t sg_tick_start = ::gettickcount();
}  // namespace

tickcount_t::tickcount_t(bool now) {
    if (now) gettickcount();
}

tickcount_t& tickcount_t::gettickcount() {
    value_ = ::gettickcount() - sg_tick_start + kTickBase;
    return *this;
}
