#pragma once
// What the analytics facade says about the machine and the program.

#include <string>

namespace data_report {

// The machine field of uname ("x86_64").
std::string deviceModel();
// "major.minor.patch" read from the kernel release; missing parts are 0.
std::string systemVersion();
std::string versionFromRelease(const std::string& release);
// "<short version> (<build number>)" of the running program.
std::string appVersion();

}  // namespace data_report
