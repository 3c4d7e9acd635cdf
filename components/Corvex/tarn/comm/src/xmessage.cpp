#include "tarn/comm/xmessage.h"

#include "print_text.h"
#include "type_safe_format.h"

XMessage& XMessage::operator<<(const string_cast& value) {
    if (value.str() != nullptr) message_ += value.str();
    return *this;
}

XMessage& XMessage::operator>>(const string_cast& value) {
    if (value.str() != nullptr) message_.insert(0, value.str());
    return *this;
}

XMessage& XMessage::operator()(const char* format, ...) {
    va_list list;
    va_start(list, format);
    VPrintf(format, list);
    va_end(list);
    return *this;
}

XMessage& XMessage::VPrintf(const char* format, va_list list) {
    if (format != nullptr) tarn::comm::AppendVPrintf(message_, format, list);
    return *this;
}

XMessage& XMessage::DoTypeSafeFormat(const char* format, const string_cast* const* args,
                                     size_t count) {
    struct Sink {
        std::string& message;
        void Text(char c) { message += c; }
        void Slot(size_t, const string_cast* arg) {
            if (arg == nullptr) return;
            message += arg->str() != nullptr ? arg->str() : "(null)";
        }
        void Unknown(char) {}
    } sink{message_};
    if (format != nullptr) tarn::comm::WalkTypeSafeFormat(format, args, count, sink);
    return *this;
}
