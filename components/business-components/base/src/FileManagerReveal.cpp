// Showing a file in the desktop's file manager, through the freedesktop FileManager1 service
// on the session bus.

#include <cctype>
#include <string>

#include <systemd/sd-bus.h>

#include "FileUrl.h"
#include "KestromBase/QANFile.h"

namespace {

std::string fileUrlOf(const std::string& path) {
    static const char* kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            url.push_back(static_cast<char>(c));
        } else {
            url.push_back('%');
            url.push_back(kHex[c >> 4]);
            url.push_back(kHex[c & 0xF]);
        }
    }
    return url;
}

}  // namespace

bool QANFile::openFileInFilder(const std::string& path) {
    const std::string plain = kestrom::detail::plainPathFromFileUrl(path);
    if (plain.empty()) return false;
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return false;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const std::string url = fileUrlOf(plain);
    const int result = sd_bus_call_method(
        bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", &error, &reply, "ass", 1, url.c_str(), "");
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return result >= 0;
}
