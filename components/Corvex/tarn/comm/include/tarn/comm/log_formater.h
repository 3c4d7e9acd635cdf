#pragma once
// The log line: one record rendered as text, appended to an appender's buffer.
//
//   char mem[16 * 1024];
//   PtrBuffer line(mem, 0, sizeof(mem));
//   log_formater(&info, "ok", line);
//   // [I][2024-01-01 +80 03:04:05.345][4242, 1067*][main][Net][17][Conn.m, -[Conn open], 42][ok\n
//
// The format is read by the log decoder and must not change.

#include "tarn/comm/ptrbuffer.h"
#include "tarn/comm/relogger_info.h"

// The target's position must equal its length. A target with 5120 free bytes or fewer gets no
// line; the dropped records are counted and a note takes their place once 128 bytes are free.
void log_formater(const ReLoggerInfo_t* info, const char* logbody, PtrBuffer& log);
