#pragma once
// The console line: one record printed as a single line on standard error.
//
//   ConsoleLog(&info, "ok");  // [I][main][Net][17][][[Conn.m, -[Conn open], 42] ok

#include "tarn/comm/relogger_info.h"

// Prints nothing unless both the record and the text are given.
void ConsoleLog(const ReLoggerInfo_t* info, const char* log);
