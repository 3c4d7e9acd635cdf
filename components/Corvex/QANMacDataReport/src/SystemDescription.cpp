#include "SystemDescription.h"

#include <cctype>
#include <sys/utsname.h>

#include "qan/lifecycle/process_identity.h"

namespace data_report {

std::string deviceModel() {
    utsname info{};
    return ::uname(&info) == 0 ? info.machine : "";
}

std::string systemVersion() {
    utsname info{};
    return versionFromRelease(::uname(&info) == 0 ? info.release : "");
}

std::string versionFromRelease(const std::string& release) {
    long parts[3] = {0, 0, 0};
    size_t pos = 0;
    for (int i = 0;
         i < 3 && pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos]));
         ++i) {
        long value = 0;
        while (pos < release.size() && std::isdigit(static_cast<unsigned char>(release[pos]))) {
            value = value * 10 + (release[pos++] - '0');
            if (value > 1000000) {
                value = 1000000;
            }
        }
        parts[i] = value;
        if (pos >= release.size() || release[pos] != '.') {
            break;
        }
        ++pos;
    }
    return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
           std::to_string(parts[2]);
}

std::string appVersion() {
    const auto identity = qan::lifecycle::ProcessIdentity::current();
    return identity.shortVersion + " (" + identity.buildNumber + ")";
}

}  // namespace data_report
