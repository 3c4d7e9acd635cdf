#include "test_bundle_zip.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <zip.h>

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) return false;
    for (const auto& e : entries) {
        zip_int64_t index;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(archive, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source =
                zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
            index = source ? zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
            if (index < 0 && source) zip_source_free(source);
        }
        if (index < 0 || zip_file_set_external_attributes(
                             archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                             static_cast<zip_uint32_t>(e.mode) << 16)) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

std::string infoPlist(const std::string& bundleId, const std::string& version) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>CFBundleIdentifier</key><string>" +
           bundleId + "</string><key>CFBundleShortVersionString</key><string>" + version +
           "</string></dict></plist>\n";
}

std::vector<ZipEntry> bundleEntries(const std::string& top, const std::string& bundleId,
                                    const std::string& version, const std::string& marker) {
    const std::string prefix = top.empty() ? "" : top + "/";
    return {{prefix + "Contents/", "", 040755},
            {prefix + "Contents/Info.plist", infoPlist(bundleId, version)},
            {prefix + "Contents/MacOS/run", "#!/bin/sh\necho " + marker + "\n", 0100755}};
}

void makeInstalledBundle(const std::string& bundle, const std::string& bundleId) {
    const std::filesystem::path contents = std::filesystem::path(bundle) / "Contents";
    std::filesystem::create_directories(contents / "MacOS");
    std::ofstream(contents / "Info.plist") << infoPlist(bundleId, "1.0");
    std::ofstream(contents / "MacOS" / "run") << "old";
}

std::string newBundleArchive(const std::string& zipPath, const std::string& top,
                             const std::string& bundleId, const std::string& version) {
    if (!writeZip(zipPath, bundleEntries(top, bundleId, version, "new"))) return {};
    return readFile(zipPath);
}
