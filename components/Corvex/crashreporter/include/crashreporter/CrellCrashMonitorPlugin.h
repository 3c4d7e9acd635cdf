#pragma once
// The crash monitor: custom exception reports, unhandled-crash reports and the user values
// every later report carries.
//
//   CrellCrashMonitorPlugin::setUserValue("beta", "qanChannel");
//   CrellCrashMonitorPlugin::reportExceptionWithCategory(1, "ParseError", "bad header",
//                                                        nlohmann::json::array({"f()", "g()"}),
//                                                        nlohmann::json{{"file", "a.plist"}},
//                                                        /*terminateApp=*/false);
//
// No upload endpoint exists yet: written reports wait in memory until takeReports() hands
// them on. Every operation may be called from any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

inline constexpr const char* CrellDefaultExceptionName = "CustomException";
inline constexpr const char* CrellUserExceptionInfoKey = "UserExceptionInfo";

struct CrellMonitorReport {
    enum class Kind { CustomException, UnhandledCrash };

    Kind kind = Kind::CustomException;
    uint32_t category = 0;
    std::string name;
    std::string reason;
    // Empty for a custom exception means "the call stack of the reporting thread".
    std::vector<std::string> callStack;
    nlohmann::json userInfo = nlohmann::json::object();
    std::map<std::string, std::string> userValues;
};

class CrellCrashMonitorPlugin {
  public:
    // Dropped when `callStack` is present but not a list of texts. A missing or empty name
    // becomes "CustomException"; extra information that is not an object becomes an empty one,
    // sent under "UserExceptionInfo". The report is written on a background queue; with
    // `terminateApp` the program exits with status 0 three seconds later on the main queue.
    static void reportExceptionWithCategory(uint32_t category,
                                            const std::optional<std::string>& name,
                                            const std::optional<std::string>& reason,
                                            const std::optional<nlohmann::json>& callStack,
                                            const std::optional<nlohmann::json>& extraInfo,
                                            bool terminateApp);
    static void reportUnhandledCrash(uint32_t category, const std::optional<std::string>& name,
                                     const std::optional<std::string>& reason,
                                     const std::vector<std::string>& callStack);

    // A missing key is ignored; a missing value removes the key.
    static void setUserValue(const std::optional<std::string>& value,
                             const std::optional<std::string>& key);
    static std::map<std::string, std::string> userValues();

    static void setUserExceptionEnabled(bool enabled);
    static void setUnhandledCrashReportEnabled(bool enabled);

    // Waits for reports still being written, then hands over and forgets all written ones.
    static std::vector<CrellMonitorReport> takeReports();
};
