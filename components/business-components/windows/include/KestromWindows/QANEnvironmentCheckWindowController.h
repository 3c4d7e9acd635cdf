#pragma once
// The environment check window: a two-column table of the facts of this machine that matter
// for running the engines, refreshing memory, uptime and batteries every 5 seconds while open.
//
//   auto controller = std::make_unique<QANEnvironmentCheckWindowController>();
//   controller->window()->show();
//   // closing the window stops the refresh; the controller may then be dropped
//
// Everything runs on the GUI thread. All values come from SystemInfo, which must outlive the
// controller.

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include "KestromSysInfo/SystemInfo.h"
#include "KestromWindows/EnvironmentItem.h"

class QTableView;
class QTimer;
class QWidget;

namespace kestrom::windows {
class EnvironmentItemsModel;
class EnvironmentCheckWindow;
}  // namespace kestrom::windows

class QANEnvironmentCheckWindowController : public QObject {
    Q_OBJECT

  public:
    static constexpr int kWindowWidth = 600;
    static constexpr int kWindowHeight = 500;
    static constexpr int kRowHeight = 30;
    static constexpr int kRefreshIntervalMs = 5000;

    explicit QANEnvironmentCheckWindowController(
        const SystemInfo& info = SystemInfo::getInstance());
    ~QANEnvironmentCheckWindowController() override;

    QWidget* window() const;
    QTableView* tableView() const { return table_; }
    const std::vector<kestrom::windows::EnvironmentItem>& items() const { return items_; }
    bool isRefreshing() const;

    void addEnvironmentItem(const std::string& title, const std::string& value);
    void loadEnvironmentData();
    // Loads again and redraws the rows that change; a changed row count reloads the table.
    void updateDynamicData();

  private:
    void setupWindow();
    void setupUI();
    // Colours of the window and the table for the desktop's light or dark look.
    void applyAppearance();
    void startTimer();
    void windowWillClose();

    const SystemInfo& info_;
    std::vector<kestrom::windows::EnvironmentItem> items_;
    kestrom::windows::EnvironmentCheckWindow* window_ = nullptr;  // owned
    kestrom::windows::EnvironmentItemsModel* model_ = nullptr;
    QTableView* table_ = nullptr;
    QPointer<QTimer> timer_;
};
