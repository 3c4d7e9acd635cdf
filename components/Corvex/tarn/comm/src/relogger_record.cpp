#include "tarn/comm/relogger_record.h"

#include <stdio.h>
#include <string>
#include <sys/time.h>

#include "print_text.h"
#include "tarn/comm/relogger.h"
#include "type_safe_format.h"

namespace {

constexpr size_t kReservedMessage = 512;

}  // namespace

ReLogger::ReLogger(TLogLevel level, const char* tag, const char* file, const char* function,
                   int line, bool trace, Hook hook)
    : info_(RELOGGER_INFO_INIT), hook_(hook) {
    info_.level = level;
    info_.tag = tag;
    info_.file = file;
    info_.function = function;
    info_.line = line;
    info_.trace = trace;
    message_.reserve(kReservedMessage);
}

ReLogger::~ReLogger() {
    if (!is_assert_ && message_.empty()) return;
    gettimeofday(&info_.time, nullptr);
    if (hook_ != nullptr && !hook_(info_, message_)) return;
    relogger_filter_t filter = relogger_GetFilter();
    if (filter != nullptr && filter(&info_, message_.c_str()) <= 0) return;
    if (is_assert_) {
        relogger_Assert(&info_, assert_expression_, message_.c_str());
    } else {
        relogger_Write(&info_, message_.c_str());
    }
}

ReLogger& ReLogger::operator<<(const string_cast& value) {
    if (value.str() == nullptr) {
        info_.level = kLevelFatal;
        message_ +=
            "{!!! ReLogger& ReLogger::operator<<(const string_cast& _value): _value.str() == "
            "NULL !!!}";
        return *this;
    }
    message_ += value.str();
    return *this;
}

ReLogger& ReLogger::operator>>(const string_cast& value) {
    if (value.str() == nullptr) {
        info_.level = kLevelFatal;
        message_.insert(0,
                        "{!!! ReLogger& ReLogger::operator>>(const string_cast& _value): "
                        "_value.str() == NULL !!!}");
        return *this;
    }
    message_.insert(0, value.str());
    return *this;
}

ReLogger& ReLogger::operator()(const char* format, ...) {
    if (format == nullptr) {
        info_.level = kLevelFatal;
        message_ +=
            "{!!! ReLogger& ReLogger::operator()(const char* _format, ...): _format == NULL !!!}";
        return *this;
    }
    va_list list;
    va_start(list, format);
    tarn::comm::AppendVPrintf(message_, format, list);
    va_end(list);
    return *this;
}

ReLogger& ReLogger::VPrintf(const char* format, va_list list) {
    if (format == nullptr) {
        info_.level = kLevelFatal;
        message_ +=
            "{!!! ReLogger& ReLogger::operator()(const char* _format, va_list _list): _format == "
            "NULL !!!}";
        return *this;
    }
    tarn::comm::AppendVPrintf(message_, format, list);
    return *this;
}

ReLogger& ReLogger::DoTypeSafeFormat(const char* format, const string_cast* const* args,
                                     size_t count) {
    struct Sink {
        ReLogger& self;
        void Text(char c) { self.message_ += c; }
        void Slot(size_t index, const string_cast* arg) {
            if (arg == nullptr || arg->str() == nullptr) {
                self.info_.level = kLevelFatal;
                self.message_ += "{!!! void ReLogger::DoTypeSafeFormat: _args[";
                self.message_ += std::to_string(index);
                self.message_ += arg == nullptr ? "] == NULL !!!}" : "]->str() == NULL !!!}";
                return;
            }
            self.message_ += arg->str();
        }
        void Unknown(char c) {
            self.info_.level = kLevelFatal;
            self.message_ += "{!!! void ReLogger::DoTypeSafeFormat: %";
            if (c != '\0') self.message_ += c;
            self.message_ += " not fit mode !!!}";
        }
    } sink{*this};
    if (format != nullptr) tarn::comm::WalkTypeSafeFormat(format, args, count, sink);
    return *this;
}

ReLogger& ReLogger::Assert(const char* expression) {
    is_assert_ = true;
    assert_expression_ = expression;
    return *this;
}

ReLogger& ReLogger::operator<<(ReLogger& other) {
    if (&other != this) Merge(other, *this);
    return *this;
}

ReLogger& ReLogger::operator>>(ReLogger& other) {
    if (&other != this) Merge(*this, other);
    return *this;
}

void ReLogger::Merge(ReLogger& from, ReLogger& into) {
    into.message_ += from.message_;
    from.message_.clear();
    if (from.info_.level > into.info_.level) {
        into.info_.level = from.info_.level;
        into.is_assert_ = from.is_assert_;
        into.assert_expression_ = from.assert_expression_;
    }
    // The merged record is emitted once, by `into`.
    from.is_assert_ = false;
    from.assert_expression_ = nullptr;
}
