#pragma once
// Callers' callbacks run on the library's own threads: an error they raise is logged there
// and must not end the thread (or the process).

#include <exception>
#include <utility>

#include "ipc_log.h"

namespace piplet {

template <typename Callback, typename... Args>
void callGuarded(const char* tag, const Callback& callback, Args&&... args) {
    if (!callback) return;
    try {
        callback(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        PIPLET_LOG(kLogError, tag, "消息回调函数异常: %s", e.what());
    } catch (...) {
        PIPLET_LOG(kLogError, tag, "消息回调函数异常: %s", "unknown");
    }
}

}  // namespace piplet
