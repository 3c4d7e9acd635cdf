// One QApplication for the whole test binary, created before the first test on the main
// thread, offscreen unless the caller chose a platform.

#include <memory>

#include <QApplication>
#include <gtest/gtest.h>

#include "qan/ui/main_queue.h"

namespace {

class ApplicationEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // Binds the main queue to its event loop by itself (qan_ui's start-up hook).
        app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    void TearDown() override {
        qan::ui::unbindMainQueueFromQt();
        app_.reset();
    }

  private:
    int argc_ = 1;
    char name_[16] = "qan_ui_test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
