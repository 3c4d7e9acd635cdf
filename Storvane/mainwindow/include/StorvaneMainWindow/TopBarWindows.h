#pragma once
// The main window's message box, feedback window and download box, as the routes open them.
// The windows themselves come with the main window's top bar; until then each call logs what
// it was asked and shows nothing.
//
//   MessageBoxWindowController::sharedController().showMessageBoxWindow();
//   QANFeedBackWindowController::sharedController().showFeedBackWindowWithParams(params);
//   DownloadBoxPopver::showWithDefault();

#include <nlohmann/json.hpp>

class MessageBoxWindowController {
  public:
    static MessageBoxWindowController& sharedController();
    void showMessageBoxWindow();
    void closeMessageBoxWindow();
};

class QANFeedBackWindowController {
  public:
    static QANFeedBackWindowController& sharedController();
    // The route's parameters.
    void showFeedBackWindowWithParams(const nlohmann::json& params);
    void closeFeedBackWindow();
};

class DownloadBoxPopver {
  public:
    static void showWithDefault();
};
