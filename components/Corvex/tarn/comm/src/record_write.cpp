#include "record_write.h"

#include "tarn/comm/relogger.h"

namespace tarn::comm {

const ReLoggerInfo_t* PrepareRecord(const ReLoggerInfo_t* info, const char*& log,
                                    ReLoggerInfo_t& filled) {
    if (info == nullptr) {
        if (log == nullptr) log = "NULL == _log";
        return nullptr;
    }
    filled = *info;
    if (filled.pid == -1 && filled.tid == -1 && filled.maintid == -1) {
        filled.pid = relogger_pid();
        filled.tid = relogger_tid();
        filled.maintid = relogger_maintid();
    }
    if (log == nullptr) {
        filled.level = kLevelFatal;
        log = "NULL == _log";
    }
    return &filled;
}

}  // namespace tarn::comm
