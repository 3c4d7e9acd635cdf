// Makes the sample catalogue's packages at build time from apps.json: for each app a zip named
// <pkg>.apk holding an Android manifest, a minimal Windows program <pkg>.exe, or a zip <pkg>.zip
// of a <bundleName>.app bundle.
//
//   qan-backend-make-packages <apps.json> <packages folder>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "catalogue_format.h"
#include "test_bundle_zip.h"

namespace {

namespace format = qan_backend::catalogue_format;
using nlohmann::json;

std::string text(const json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

std::string escapedXml(const std::string& value) {
    std::string out;
    for (char c : value) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::vector<ZipEntry> apkEntries(const json& item) {
    const std::string manifest =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<manifest xmlns:android=\"http://schemas.android.com/apk/res/android\" package=\"" +
        escapedXml(text(item, "pkg_name")) + "\" android:versionCode=\"" +
        escapedXml(text(item, "version_code")) + "\" android:versionName=\"" +
        escapedXml(text(item, "version_name")) + "\">\n  <application android:label=\"" +
        escapedXml(text(item, "name")) + "\"/>\n</manifest>\n";
    return {{"AndroidManifest.xml", manifest},
            {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\nCreated-By: qan-backend\n"}};
}

std::vector<ZipEntry> appBundleEntries(const json& item, const std::string& bundleName) {
    const std::string top = bundleName + ".app/Contents/";
    const std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>" +
        escapedXml(text(item, "pkg_name")) + "</string><key>CFBundleName</key><string>" +
        escapedXml(text(item, "name")) + "</string><key>CFBundleExecutable</key><string>" +
        escapedXml(bundleName) + "</string><key>CFBundleShortVersionString</key><string>" +
        escapedXml(text(item, "version_name")) + "</string><key>CFBundleVersion</key><string>" +
        escapedXml(text(item, "version_code")) +
        "</string><key>CFBundlePackageType</key><string>APPL</string></dict></plist>\n";
    return {{bundleName + ".app/", "", 040755},
            {top, "", 040755},
            {top + "Info.plist", plist},
            {top + "MacOS/", "", 040755},
            {top + "MacOS/" + bundleName, "#!/bin/sh\necho " + bundleName + "\n", 0100755},
            {top + "Resources/", "", 040755}};
}

void put16(std::string& image, size_t at, uint16_t value) {
    for (int i = 0; i < 2; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
}
void put32(std::string& image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
}
void put64(std::string& image, size_t at, uint64_t value) {
    for (int i = 0; i < 8; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
}

// A 64-bit Windows console program without imports whose entry point returns 0: the headers
// in the first 512 bytes, one code section in the next 512.
std::string minimalPeImage() {
    constexpr size_t kPe = 0x40, kCoff = kPe + 4, kOptional = kCoff + 20;
    constexpr size_t kSection = kOptional + 240;
    std::string image(0x400, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 0x3C, kPe);
    image.replace(kPe, 4, std::string("PE\0\0", 4));
    put16(image, kCoff + 0, 0x8664);   // x86-64
    put16(image, kCoff + 2, 1);        // one section
    put16(image, kCoff + 16, 240);     // optional header size
    put16(image, kCoff + 18, 0x0022);  // executable, large-address aware
    put16(image, kOptional + 0, 0x20B);
    put32(image, kOptional + 4, 0x200);         // size of code
    put32(image, kOptional + 16, 0x1000);       // entry point
    put32(image, kOptional + 20, 0x1000);       // base of code
    put64(image, kOptional + 24, 0x140000000);  // image base
    put32(image, kOptional + 32, 0x1000);       // section alignment
    put32(image, kOptional + 36, 0x200);        // file alignment
    put16(image, kOptional + 40, 6);            // operating system 6.0
    put16(image, kOptional + 48, 6);            // major subsystem version: 6
    put32(image, kOptional + 56, 0x2000);       // size of image
    put32(image, kOptional + 60, 0x200);        // size of headers
    put16(image, kOptional + 68, 3);            // console subsystem
    put16(image, kOptional + 70, 0x8100);       // no-execute data, terminal-server aware
    put64(image, kOptional + 72, 0x100000);     // stack reserve
    put64(image, kOptional + 80, 0x1000);       // stack commit
    put64(image, kOptional + 88, 0x100000);     // heap reserve
    put64(image, kOptional + 96, 0x1000);       // heap commit
    put32(image, kOptional + 108, 16);          // data directories, all empty
    image.replace(kSection, 8, std::string(".text\0\0\0", 8));
    put32(image, kSection + 8, 3);                            // virtual size
    put32(image, kSection + 12, 0x1000);                      // virtual address
    put32(image, kSection + 16, 0x200);                       // raw size
    put32(image, kSection + 20, 0x200);                       // raw offset
    put32(image, kSection + 36, 0x60000020);                  // code, execute, read
    image.replace(0x200, 3, std::string("\x31\xC0\xC3", 3));  // xor eax, eax; ret
    return image;
}

bool writeFile(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

bool makePackage(const json& app, const std::filesystem::path& folder) {
    const json item = app.value("item", json::object());
    const json package = app.value("package", json::object());
    const std::string pkg = text(item, "pkg_name");
    const std::string kind = text(package, "kind");
    const std::string file = format::packageFileName(kind, pkg);
    if (file.empty() || !format::isPlainFileName(file)) {
        std::fprintf(stderr, "app %s: no package of kind \"%s\" can be made\n", pkg.c_str(),
                     kind.c_str());
        return false;
    }
    const std::filesystem::path path = folder / file;
    if (kind == format::kKindPe) return writeFile(path, minimalPeImage());
    if (kind == format::kKindApk) return writeZip(path.string(), apkEntries(item));
    const std::string bundleName = text(package, "bundleName");
    if (!format::isPlainFileName(bundleName)) {
        std::fprintf(stderr, "app %s: bundleName \"%s\" is not a plain name\n", pkg.c_str(),
                     bundleName.c_str());
        return false;
    }
    return writeZip(path.string(), appBundleEntries(item, bundleName));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <apps.json> <packages folder>\n", argv[0]);
        return 2;
    }
    const json apps = json::parse(std::ifstream(argv[1]), nullptr, false);
    if (!apps.is_object() || !apps.contains("apps") || !apps["apps"].is_array()) {
        std::fprintf(stderr, "%s: not an object with an \"apps\" list\n", argv[1]);
        return 1;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[2], error);
    if (error) {
        std::fprintf(stderr, "%s: %s\n", argv[2], error.message().c_str());
        return 1;
    }
    for (const json& app : apps["apps"]) {
        if (!app.is_object() || !makePackage(app, argv[2])) {
            std::fprintf(stderr, "%s: a package could not be made\n", argv[1]);
            return 1;
        }
    }
    return 0;
}
