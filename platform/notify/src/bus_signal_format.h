#pragma once
// The D-Bus signal that carries a distributed notification between processes:
//
//   path       /com/velmora/qanmac/Notification
//   interface  com.velmora.qanmac.Notification
//   member     Post
//   arguments  "ss": the notification name (not empty), then its user information as a JSON
//              object text, or "" for none.
//
// Signals are broadcast (no destination); every process of the same user that observes the
// name gets them. A signal with another signature or a payload that is not a JSON object is
// dropped by the receiver.

namespace qan::notify::internal {

inline constexpr char kSignalPath[] = "/com/velmora/qanmac/Notification";
inline constexpr char kSignalInterface[] = "com.velmora.qanmac.Notification";
inline constexpr char kSignalMember[] = "Post";
inline constexpr char kSignalSignature[] = "ss";

}  // namespace qan::notify::internal
