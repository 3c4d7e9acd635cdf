#include "relog_instance_shares.h"

#include <map>
#include <mutex>

namespace ghos {
namespace {

struct Shares {
    std::mutex mutex;
    std::map<std::string, int> count;
};

Shares& shares() {
    static Shares* instance = new Shares();  // used by loggers destroyed during exit
    return *instance;
}

}  // namespace

uintptr_t acquireRelogInstance(const ReLogConfig& config, TLogLevel level) {
    auto& s = shares();
    std::lock_guard lock(s.mutex);
    const uintptr_t handle = tarn::relog::NewReloggerInstance(config, level);
    if (handle != 0) ++s.count[config.name_prefix];
    return handle;
}

void releaseRelogInstance(const std::string& prefix) {
    auto& s = shares();
    std::lock_guard lock(s.mutex);
    auto it = s.count.find(prefix);
    if (it == s.count.end()) return;
    if (--it->second > 0) return;
    s.count.erase(it);
    tarn::relog::ReleaseReloggerInstance(prefix.c_str());
}

}  // namespace ghos
