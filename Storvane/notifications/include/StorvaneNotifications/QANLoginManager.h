#pragma once
// Where the store's pages report their login information; the store keeps nothing of it.
//
//   QANLoginManager::sharedManager().setLoginInfoFromH5(info);

#include <nlohmann/json.hpp>

class QANLoginManager {
  public:
    static QANLoginManager& sharedManager();
    // Accepted and not used.
    void setLoginInfoFromH5(const nlohmann::json& loginInfo);
};
