#pragma once
// What a modal alert run may raise: a named failure with an optional reason and the call
// stack at the raise. `QANIsStaleRemoteViewOrderingException` tells the one failure that
// `QANAlert::runModalSafely` absorbs from any other.

#include <exception>
#include <optional>
#include <string>
#include <vector>

inline constexpr const char* kQANInternalInconsistencyException =
    "NSInternalInconsistencyException";

struct QANAlertRunException : std::exception {
    std::string name;
    std::optional<std::string> reason;
    std::vector<std::string> callStackSymbols;

    QANAlertRunException(std::string name, std::optional<std::string> reason,
                         std::vector<std::string> callStackSymbols = {})
        : name(std::move(name)),
          reason(std::move(reason)),
          callStackSymbols(std::move(callStackSymbols)) {}
    const char* what() const noexcept override { return name.c_str(); }
};

// True for an internal-inconsistency failure whose reason names a stale remote view or whose
// call stack passes through the window's on-screen ordering.
bool QANIsStaleRemoteViewOrderingException(const QANAlertRunException& exception);
