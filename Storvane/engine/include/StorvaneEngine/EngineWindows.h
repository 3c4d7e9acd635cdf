#pragma once
// The engine side's pieces that the store's routes reach: the game-platform account binding
// window and the domain-probe tickets handed to the web front end.
//
//   QANSteamLoginWindowController::sharedController().showSteamLoginWindow();
//   QANDomainProbeBridge::sharedInstance().dispatchTicket(ticket);
//
// The window comes with the engine management subsystem and only logs until then. Tickets are
// kept in arrival order until the front end's listener takes them; any thread may call.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QANSteamLoginWindowController {
  public:
    static QANSteamLoginWindowController& sharedController();
    void preloadSteamLoginWebView();
    void showSteamLoginWindow();
    void closeSteamLoginWindow();
};

class QANDomainProbeBridge {
  public:
    using Listener = std::function<void(const std::string& ticket)>;

    static QANDomainProbeBridge& sharedInstance();

    void dispatchTicket(const std::string& ticket);
    // Takes the kept tickets at once and every later one; an empty listener stops delivery.
    void setListener(Listener listener);
    std::vector<std::string> pendingTickets() const;
    void reset();

  private:
    mutable std::mutex mutex_;
    Listener listener_;
    std::vector<std::string> pending_;
};
