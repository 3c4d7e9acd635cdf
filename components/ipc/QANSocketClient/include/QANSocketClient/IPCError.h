#pragma once
// The transport's fault: 0, an errno value, or one of the library codes below.

#include <string>

inline constexpr int kIPCErrorPayloadTimeout = -1001;     // payload not complete in time
inline constexpr int kIPCErrorFrameTooLarge = -1002;      // frame over 8 MiB
inline constexpr int kIPCErrorIncompletePayload = -1003;  // payload ended early
inline constexpr int kIPCErrorRegisterFailed = -1004;     // registration failed

struct IPCError {
    int code = 0;
    std::string message;

    bool operator==(const IPCError&) const = default;
};
