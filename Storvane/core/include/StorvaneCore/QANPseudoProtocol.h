#pragma once
// URLs of the pseudo-protocol "pavlow", carrying requests for the store's web front end. They
// are kept while nobody listens and handed, as text, to the listeners the page script
// interface registers.
//
//   auto listener = std::make_shared<QANPseudoProtocol::Listener>(
//       [](const std::vector<std::string>& urls) { page.send("pseudoEvent", urls); });
//   QANPseudoProtocol::addListener(listener);     // receives what waited for the first listener
//   QANPseudoProtocol::routeURLs({"pavlow://app/x", "https://other"});   // pavlow only
//
// Listeners are held weakly: one stays registered while its owner keeps the shared callback.
// Callbacks run under the listener lock on the calling thread; they may call back in on the
// same thread but must not wait for another thread that needs the lock.

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QANPseudoProtocol {
  public:
    using Listener = std::function<void(const std::vector<std::string>& urls)>;

    static bool canHandleURL(const std::string& url);
    static void routeURLs(const std::vector<std::string>& urls);
    // A null listener is ignored.
    static void addListener(const std::shared_ptr<Listener>& listener);
    static void pendingURLs(const std::vector<std::string>& urls);

    // Drops the listeners and the pending URLs (fixtures reset what they change).
    static void resetProcessState();
};
