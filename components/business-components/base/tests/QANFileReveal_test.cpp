#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include "BaseTestFixture.h"
#include "KestromBase/QANFile.h"

namespace {

using kestrom::testing::BaseTest;

// A stand-in for the desktop's file manager on the session bus; records ShowItems calls.
class FakeFileManager {
  public:
    FakeFileManager() {
        if (sd_bus_open_user(&bus_) < 0) return;
        static const sd_bus_vtable vtable[] = {
            SD_BUS_VTABLE_START(0),
            SD_BUS_METHOD("ShowItems", "ass", "", &FakeFileManager::showItems,
                          SD_BUS_VTABLE_UNPRIVILEGED),
            SD_BUS_VTABLE_END};
        if (sd_bus_add_object_vtable(bus_, nullptr, "/org/freedesktop/FileManager1",
                                     "org.freedesktop.FileManager1", vtable, this) < 0 ||
            sd_bus_request_name(bus_, "org.freedesktop.FileManager1", 0) < 0) {
            return;
        }
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stop_) {
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                sd_bus_wait(bus_, 50000);
            }
        });
    }
    ~FakeFileManager() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool ready() const { return ready_; }
    std::vector<std::string> shown() {
        std::lock_guard<std::mutex> lock(mutex_);
        return shown_;
    }

  private:
    static int showItems(sd_bus_message* message, void* self, sd_bus_error*) {
        char** uris = nullptr;
        if (sd_bus_message_read_strv(message, &uris) < 0) return -EINVAL;
        auto* manager = static_cast<FakeFileManager*>(self);
        {
            std::lock_guard<std::mutex> lock(manager->mutex_);
            for (char** uri = uris; uri && *uri; ++uri) manager->shown_.emplace_back(*uri);
        }
        for (char** uri = uris; uri && *uri; ++uri) free(*uri);
        free(uris);
        return sd_bus_reply_method_return(message, "");
    }

    sd_bus* bus_ = nullptr;
    bool ready_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> shown_;
};

class QANFileRevealTest : public BaseTest {};

TEST_F(QANFileRevealTest, AsksTheFileManagerToShowTheFile) {
    ASSERT_TRUE(getenv("DBUS_SESSION_BUS_ADDRESS"))
        << "needs a D-Bus session bus: run the tests under dbus-run-session";
    EXPECT_FALSE(QANFile::openFileInFilder(writeFile("a b.txt", "x").string()))
        << "no file manager runs yet";
    FakeFileManager manager;
    ASSERT_TRUE(manager.ready()) << "cannot own org.freedesktop.FileManager1 on the session bus";
    EXPECT_TRUE(QANFile::openFileInFilder(path("a b.txt").string()));
    EXPECT_EQ(manager.shown(), std::vector<std::string>{"file://" + path("a%20b.txt").string()});
    EXPECT_FALSE(QANFile::openFileInFilder(""));
}

}  // namespace
