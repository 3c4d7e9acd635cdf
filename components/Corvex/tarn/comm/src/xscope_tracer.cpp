#include "tarn/comm/xscope_tracer.h"

#include <stdio.h>
#include <string.h>

#include "tarn/comm/relogger.h"

namespace {
constexpr size_t kTracerTextSize = 1024;
}  // namespace

XScopeTracer::XScopeTracer(TLogLevel level, const char* tag, const char* name, const char* file,
                           const char* function, int line, const char* entry)
    : enabled_(relogger_IsEnabledFor(level)), info_(RELOGGER_INFO_INIT) {
    info_.level = level;
    if (!enabled_) return;
    info_.tag = tag;
    info_.file = file;
    info_.function = function;
    info_.line = line;
    gettimeofday(&info_.time, nullptr);
    if (name != nullptr) strncpy(name_, name, sizeof(name_) - 1);
    start_ = info_.time;

    char text[kTracerTextSize] = {0};
    snprintf(text, sizeof(text), "-> %s %s", name_, entry != nullptr ? entry : "");
    WriteRecord(text);
}

XScopeTracer::~XScopeTracer() {
    if (!enabled_) return;
    gettimeofday(&info_.time, nullptr);
    long elapsed =
        (info_.time.tv_sec - start_.tv_sec) * 1000 + (info_.time.tv_usec - start_.tv_usec) / 1000;
    char text[kTracerTextSize] = {0};
    snprintf(text, sizeof(text), "<- %s +%ld, %s", name_, elapsed, exit_message_.c_str());
    WriteRecord(text);
}

void XScopeTracer::WriteRecord(const char* text) {
    relogger_filter_t filter = relogger_GetFilter();
    if (filter == nullptr || filter(&info_, text) > 0) relogger_Write(&info_, text);
}
