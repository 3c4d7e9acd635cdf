#pragma once
// Work that a page module starts and that ends on another thread (an IPC reply, an upload, a
// package update) comes back to the module only on the main thread and only while the module
// still lives: modules end on the main thread when their web view goes or is bound again.
//
//   QANOfflinePkgManager::updateOfflinePkg(info, lifetime_.onMain([this](bool ok, auto&) {
//       triggerListener("offlinePkgEvent", record);            // the module is alive here
//   }));

#include <functional>
#include <memory>
#include <tuple>
#include <utility>

#include "qan/dispatch/main_loop.h"

namespace kestrom::jsapi {

class ModuleLifetime {
  public:
    // A callable that hands its arguments (copied) to `task` on the main queue, where `task`
    // runs only if this lifetime's owner has not ended by then.
    template <class Task>
    auto onMain(Task task) const {
        return [alive = std::weak_ptr<int>(token_), task = std::move(task)](auto... args) mutable {
            qan::dispatch::mainQueue().async(
                [alive, task, arguments = std::make_tuple(std::move(args)...)]() mutable {
                    if (alive.expired()) return;
                    std::apply(task, std::move(arguments));
                });
        };
    }

  private:
    std::shared_ptr<int> token_ = std::make_shared<int>(0);
};

}  // namespace kestrom::jsapi
