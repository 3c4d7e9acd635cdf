#pragma once
// The user's language and region as the process environment gives them (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG), in the form "zh-CN".

#include <string>
#include <vector>

namespace report {

// First choice first; "C" and "POSIX" name no language and are left out.
std::vector<std::string> preferredLanguages();
// The country of the current locale ("CN" for "zh_CN.UTF-8"), "" when it names none.
std::string regionCode();
// A fresh random UUID in upper-case text form.
std::string makeUpperCaseUUID();

}  // namespace report
