#pragma once

#include "tarn/comm/relogger_info.h"

namespace tarn::comm {

// The letter both renderings print; a level outside 0..5 has none (the empty text), so a
// stray value can never index past the table.
inline const char* LevelLetter(TLogLevel level) {
    static const char* const levelStrings[] = {"V", "D", "I", "W", "E", "F"};
    if (level < kLevelVerbose || level > kLevelFatal) return "";
    return levelStrings[level];
}

}  // namespace tarn::comm
