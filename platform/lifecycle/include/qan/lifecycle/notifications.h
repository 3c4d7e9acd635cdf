#pragma once
// Names of the application lifecycle notifications, posted on the in-process default
// notification centre with no object and no user information.
//
//   auto token = qan::notify::NotificationCenter::defaultCenter().addObserver(
//       qan::lifecycle::NSApplicationWillTerminateNotification,
//       [](const qan::notify::Notification&) { flushEverything(); });
//
// Programs post them through ApplicationLifecycle, which keeps their order sound.

namespace qan::lifecycle {

inline constexpr char NSApplicationDidFinishLaunchingNotification[] =
    "NSApplicationDidFinishLaunchingNotification";
inline constexpr char NSApplicationWillBecomeActiveNotification[] =
    "NSApplicationWillBecomeActiveNotification";
inline constexpr char NSApplicationDidBecomeActiveNotification[] =
    "NSApplicationDidBecomeActiveNotification";
inline constexpr char NSApplicationWillTerminateNotification[] =
    "NSApplicationWillTerminateNotification";

}  // namespace qan::lifecycle
