#pragma once
// Package lists that must not be configurable at run time.
//
//   const auto& forbidden = QANConfigDefine::screenRecordForbiddenPackageNames();
//   bool blocked = std::find(forbidden.begin(), forbidden.end(), pkg) != forbidden.end();

#include <string>
#include <vector>

class QANConfigDefine {
  public:
    // Android packages whose screens may not be recorded; the same list object on every call.
    // The package is a build setting (QAN_SCREEN_RECORD_FORBIDDEN_PACKAGE); a build that names
    // none has an empty list.
    static const std::vector<std::string>& screenRecordForbiddenPackageNames();
};
