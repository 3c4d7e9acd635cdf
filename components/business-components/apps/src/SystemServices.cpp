#include "SystemServices.h"

#include <system_error>

#include "QANMacLog/QANMacLogC.h"
#include "qan/notify/distributed_notification_center.h"

namespace apps {

bool postDistributedNotification(const std::string& name, const std::string& userInfo) {
    return qan::notify::DistributedNotificationCenter::defaultCenter().post(name, userInfo);
}

std::optional<std::filesystem::path> runningExecutablePath() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::nullopt : std::optional<std::filesystem::path>(exe);
}

QANOpenCompletion logOpenFailure(const char* tag, const char* format) {
    return [tag, format](std::optional<pid_t> pid, const std::string& error) {
        if (!pid) {
            QANMacLogC_Logf(4, tag, __FILE__, __func__, __LINE__, format, error.c_str());
        }
    };
}

}  // namespace apps
