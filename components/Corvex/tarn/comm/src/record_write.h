#pragma once
// What every front end does to a record before handing it on, shared by the process-wide front
// end and the categories.

#include <stdarg.h>
#include <stdio.h>

#include "print_text.h"
#include "tarn/comm/relogger_info.h"

namespace tarn::comm {

// The record to hand on: null without a record, else `filled`, a copy of the caller's record
// (which is only read) with the identities filled in when all three are -1. A null text
// becomes "NULL == _log" and raises the record to Fatal.
const ReLoggerInfo_t* PrepareRecord(const ReLoggerInfo_t* info, const char*& log,
                                    ReLoggerInfo_t& filled);

// printf-style text of at most 4095 bytes, handed to write(record, text). A null format gives
// the text "NULL == _format" at level Fatal.
template <typename WriteFn>
void FormatAndWrite(const ReLoggerInfo_t* info, const char* format, va_list list, WriteFn&& write) {
    if (format == nullptr) {
        if (info == nullptr) {
            write(nullptr, "NULL == _format");
            return;
        }
        ReLoggerInfo_t raised = *info;
        raised.level = kLevelFatal;
        write(&raised, "NULL == _format");
        return;
    }
    char text[kPrintBufferSize] = {0};
    vsnprintf(text, sizeof(text), format, list);
    write(info, text);
}

}  // namespace tarn::comm
