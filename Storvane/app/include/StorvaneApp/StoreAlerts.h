#pragma once
// The store's modal questions to the user, from before the application object exists (the
// self-install check) to the start-up dialogs. The program installs the windowed form; tests
// install answers.
//
//   StoreAlerts::Request request;
//   request.style = StoreAlerts::Style::Warning;
//   request.message = "安装确认";
//   request.buttons = {"终止并安装", "取消"};
//   if (StoreAlerts::shared().run(request) == 0) ...      // index of the button chosen
//
// Every call blocks until answered. Without an installed presenter each question is logged
// and answered with its last button (the cancelling one), since nobody could be asked.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class StoreAlerts {
  public:
    enum class Style { Warning, Informational, Critical };
    enum class Kind {
        Modal,         // an application-modal alert
        Notification,  // a system notification alert with the product's icon
    };

    struct Request {
        Kind kind = Kind::Modal;
        Style style = Style::Warning;
        std::string message;
        std::string informativeText;
        std::vector<std::string> buttons;  // at least one
    };

    // Index of the button chosen.
    using Presenter = std::function<int(const Request& request)>;

    static StoreAlerts& shared();

    int run(const Request& request);
    // An empty presenter restores the logging default.
    void setPresenter(Presenter presenter);

  private:
    std::mutex mutex_;
    Presenter presenter_;
};
