#pragma once
// The host's public values, asked for each event the SDK formats. An operation answers
// std::nullopt when the host does not provide that value; the key is then left out.
//
//   getGuid "jx_guid", getKX "jx_kx", getKXOpenID "jx_kxopenid", getNvOpenID "jx_nvopenid",
//   getMainLogin "jx_mainlogin", getAccountID "jx_accountid", getStartType "jx_appin_type"
//   (decimal text), getCallFrom "jx_appin_callfrom", getCallScheme "jx_appin_callschema",
//   getAppInIsCold "jx_appin_iscold" ("1" or "0").

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class TRWJXPublicParamsProvider {
  public:
    virtual ~TRWJXPublicParamsProvider() = default;

    virtual std::optional<std::string> getGuid() { return std::nullopt; }
    virtual std::optional<std::string> getKX() { return std::nullopt; }
    virtual std::optional<std::string> getKXOpenID() { return std::nullopt; }
    virtual std::optional<std::string> getNvOpenID() { return std::nullopt; }
    virtual std::optional<std::string> getMainLogin() { return std::nullopt; }
    virtual std::optional<std::string> getAccountID() { return std::nullopt; }
    virtual std::optional<int64_t> getStartType() { return std::nullopt; }
    virtual std::optional<std::string> getCallFrom() { return std::nullopt; }
    virtual std::optional<std::string> getCallScheme() { return std::nullopt; }
    virtual std::optional<bool> getAppInIsCold() { return std::nullopt; }
    // Extra business parameters for one event: an object, or std::nullopt for none.
    virtual std::optional<nlohmann::json> getBusinessPublicParamsWithEvent(
        const std::string& eventId) {
        (void)eventId;
        return std::nullopt;
    }
};
