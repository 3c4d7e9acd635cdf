#pragma once
// The top-level window of the environment check; tells its controller when it closes.

#include <functional>

#include <QWidget>

namespace kestrom::windows {

class EnvironmentCheckWindow : public QWidget {
  public:
    explicit EnvironmentCheckWindow(std::function<void()> willClose);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    std::function<void()> willClose_;
};

}  // namespace kestrom::windows
