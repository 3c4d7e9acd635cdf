#pragma once
// The main window's content: a navigation column and the page area, one placeholder page per
// page identifier until the pages themselves exist.
//
//   auto* controller = new MainViewController();
//   window->setContentViewController(controller);
//   if (auto item = QANMainNavigationItem::itemForMainNavigationIdentifier("rank", {}))
//       controller->loadNavigationItem(*item, false);
//
// The content view marks launch stage 6 (the main window starts rendering) before each of its
// draws. The first page shown is "discovery". Main thread only.

#include <optional>
#include <string>

#include <QString>

#include "KestromUIKit/QANBaseViewController.h"
#include "StorvaneMainWindow/QANMainNavigationItem.h"

class MainViewController : public QANBaseViewController {
    Q_OBJECT
  public:
    static constexpr const char* kFirstPage = "discovery";

    explicit MainViewController(QObject* parent = nullptr);

    // Shows the item's page (created on first use) with its extras. Page changes are not
    // animated yet; `animated` is accepted for the callers.
    void loadNavigationItem(const QANMainNavigationItem& item, bool animated);
    const std::optional<QANMainNavigationItem>& currentItem() const { return current_; }

    // The page's title as the navigation shows it; the identifier itself when unknown.
    static QString pageTitle(const std::string& identifier);

  signals:
    void navigationItemLoaded(const QString& identifier);

  protected:
    void loadView() override;

  private:
    std::optional<QANMainNavigationItem> current_;
};
