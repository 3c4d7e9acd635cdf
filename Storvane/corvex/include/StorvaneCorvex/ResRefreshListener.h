#pragma once
// The store's listener on the resource service: when a pull of every resource configuration
// has ended, it records that in the shared DeponaDownloader and announces it to the store.
//
//   auto listener = std::make_shared<ResRefreshListener>();
//   QANMacDepona::sharedInstance().addResRefreshListener(listener);
//   auto token = center.addObserver(kPullDeponaConfigFinishedNotification, [](auto& n) {
//       auto configs = nlohmann::json::parse(n.userInfo.at("payload"));   // by resource id
//   });
//
// The notification is posted on the main queue after the flag is set, without an object; its
// user info "payload" is the JSON text of the configurations by resource id (an empty object
// when there are none). A failed pull is only logged.

#include <functional>
#include <map>
#include <memory>

#include "Depona/DeponaModel.h"
#include "Depona/DeponaProtocols.h"

class DeponaDownloader;

inline constexpr const char* kPullDeponaConfigFinishedNotification =
    "kPullDeponaConfigFinishedNotification";

class ResRefreshListener : public DeponaResRefreshListener {
  public:
    using Configs = std::map<std::string, DeponaConfigItem>;

    // Empty members take the running program's: the shared downloader and the configurations
    // of QANMacDepona.
    struct Environment {
        std::shared_ptr<DeponaDownloader> downloader;
        std::function<Configs()> allConfigs;
    };

    ResRefreshListener();
    explicit ResRefreshListener(Environment environment);

    void onResConfigsRefreshed(const QANError& error) override;
    void onResConfigInfoPullTypeAllFinished(const Configs& configs);

  private:
    Environment env_;
};
