#pragma once
// The backend calls of the device-identifier and login facades, sent as JSON commands
// through the bundle's HTTP client.

#include <memory>

#include "QANMacLogin/QANMacLogin.h"
#include "QANMacSentu/QANMacSentu.h"

class Corvex;

namespace corvex {

inline constexpr const char* kTokenExchangeApi = "qanmac_get_sentu_by_token";
inline constexpr double kTokenExchangeTimeout = 30.0;
inline constexpr const char* kFacadeReleasedMessage = "Corvex 已释放";

// A version-3 "qanmac_get_sentu_by_token" with a 30-second time-out. Holds the facade weakly:
// once it is gone every exchange fails with domain "Corvex-", code -1.
QANMacSentu::TokenExchangeProxy makeTokenExchangeProxy(std::weak_ptr<Corvex> facade);

// A version-3 command of the given name, always to the release backend.
QANMacLoginJsonCmdProxy makeLoginJsonCmdProxy(std::weak_ptr<Corvex> facade);

}  // namespace corvex
