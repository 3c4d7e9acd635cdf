#pragma once
// What the crash and event reporting facades ask of the remote configuration and the log
// upload, handed in by the SDK bundle's set-up once those services run.
//
//   QANMacServiceHooks hooks;
//   hooks.isSwitchOn = [](const std::string& key, bool def) {
//       return QANMacLoderoConfig::sharedInstance().isSwitchOn(key, def);
//   };
//   hooks.uploadMainLogs = [&logUpload](const std::string& tag, const std::string& summary,
//                                       double from, double to, QANMacLogUploadCompletion done) {
//       logUpload.uploadMainLogsWithTag(tag, summary, from, to, std::move(done));
//   };
//   QANMacCrell::sharedInstance().setServiceHooks(hooks);
//
// A missing switch query answers the default; a missing upload fails at once with
// QANMacLogUploadNotSetUpMessage.

#include <functional>
#include <string>

using QANMacSwitchQuery = std::function<bool(const std::string& key, bool defaultValue)>;
using QANMacLogUploadCompletion = std::function<void(bool success, const std::string& errMsg)>;
// Times are seconds since 1970.
using QANMacMainLogUpload =
    std::function<void(const std::string& tag, const std::string& summary, double startTime,
                       double endTime, QANMacLogUploadCompletion completion)>;

inline constexpr const char* QANMacLogUploadNotSetUpMessage = "log upload is not set up";

struct QANMacServiceHooks {
    QANMacSwitchQuery isSwitchOn;
    QANMacMainLogUpload uploadMainLogs;

    bool switchOn(const std::string& key, bool defaultValue) const {
        return isSwitchOn ? isSwitchOn(key, defaultValue) : defaultValue;
    }
    void upload(const std::string& tag, const std::string& summary, double startTime,
                double endTime, const QANMacLogUploadCompletion& completion) const {
        if (uploadMainLogs) {
            uploadMainLogs(tag, summary, startTime, endTime, completion);
        } else if (completion) {
            completion(false, QANMacLogUploadNotSetUpMessage);
        }
    }
};
