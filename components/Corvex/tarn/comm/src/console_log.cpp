#include "tarn/comm/console_log.h"

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "level_letter.h"
#include "tarn/comm/autorelease_pool.h"
#include "tarn/comm/name_extract.h"

namespace {

constexpr size_t kConsoleLineSize = 16 * 1024;

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

}  // namespace

void ConsoleLog(const ReLoggerInfo_t* info, const char* log) {
    if (info == nullptr || log == nullptr) return;
    Scope_AutoReleasePool pool;

    // One spare byte for the line feed, so the whole line goes out in one write.
    char line[kConsoleLineSize + 1] = {0};
    snprintf(line, kConsoleLineSize, "[%s][%s][%s][%s][%s][[%s, %s, %d] %s",
             tarn::comm::LevelLetter(info->level), OrEmpty(info->thread_name), OrEmpty(info->tag),
             OrEmpty(info->sequence), OrEmpty(info->extra), ExtractFileName(info->file),
             OrEmpty(info->function), info->line, log);
    size_t length = strlen(line);
    if (length == 0 || line[length - 1] != '\n') line[length++] = '\n';

    const char* p = line;
    while (length > 0) {
        ssize_t n = write(STDERR_FILENO, p, length);
        if (n <= 0) break;
        p += n;
        length -= static_cast<size_t>(n);
    }
}
