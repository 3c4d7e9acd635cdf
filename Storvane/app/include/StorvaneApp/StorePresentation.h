#pragma once
// How a running store presents itself: regular (window, taskbar entry, menu bar) or accessory
// (no window, as a background start runs). Each store notes its presentation in a runtime
// file of its own, which other stores read when they decide whether a running copy is in the
// user's foreground; a store without such a file counts as regular.
//
//   StorePresentation::record(StorePresentation::Accessory);   // this process
//   if (StorePresentation::of(pid) == StorePresentation::Regular) ...
//   StorePresentation::clear();                                 // at exit
//
// The file is "<tmp>/qanStore.<uid>.<pid>.presentation" (mode 0600, written atomically), so
// only the same user's stores see each other's. Any thread may call.

#include <filesystem>
#include <optional>
#include <sys/types.h>

class StorePresentation {
  public:
    enum Policy { Regular, Accessory, Prohibited };

    static void record(Policy policy);
    static std::optional<Policy> current();
    static Policy of(pid_t pid);
    static void clear();
    static std::filesystem::path fileFor(pid_t pid);
};
