// Makes qan-backend's web data at build time: the scripts that serve the bridge test pages
// under /web/<name>, and the offline web package (errorPage.html, offlineDetail.html, lib/*.js)
// as a ZIP archive with its MD5 and a detached Ed25519 signature made with a test key made for
// this build. The product trusts the package only under that public key.
//
//   qan-backend-make-web <pages folder> <offline folder> <output folder>
//
// Output: web-scripts.json ({"scripts": [...]} for qan-backend --script), offline.zip,
// offline.zip.sig (base64 signature) and offline-package.json {"version", "md5", "file",
// "publicKey"}.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "test_bundle_zip.h"
#include "update_test_support.h"

namespace fs = std::filesystem;

namespace {

bool writeText(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char two[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(two, sizeof two, "%02x", digest[i]);
        hex += two;
    }
    return hex;
}

std::string contentType(const fs::path& file) {
    const std::string extension = file.extension().string();
    if (extension == ".html") return "text/html; charset=utf-8";
    if (extension == ".js") return "application/javascript; charset=utf-8";
    return "application/octet-stream";
}

// Regular files below `root`, by path relative to it, sorted so the archive is stable.
std::vector<fs::path> filesBelow(const fs::path& root) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root));
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: qan-backend-make-web <pages> <offline> <output>\n";
        return 2;
    }
    const fs::path pages = argv[1], offline = argv[2], output = argv[3];
    std::error_code ec;
    fs::create_directories(output, ec);

    nlohmann::json scripts = nlohmann::json::array();
    for (const auto& [root, prefix] : {std::pair{pages, std::string("/web/")},
                                       std::pair{offline, std::string("/web/offline/")}}) {
        for (const auto& name : filesBelow(root)) {
            scripts.push_back({{"path", prefix + name.generic_string()},
                               {"bodyText", readFile((root / name).string())},
                               {"contentType", contentType(name)}});
        }
    }

    std::vector<ZipEntry> entries;
    for (const auto& name : filesBelow(offline))
        entries.push_back({name.generic_string(), readFile((offline / name).string())});
    const fs::path archive = output / "offline.zip";
    if (!writeZip(archive.string(), entries)) {
        std::cerr << "cannot write " << archive << "\n";
        return 1;
    }
    const std::string bytes = readFile(archive.string());
    const KeyPair key;
    const nlohmann::json package = {{"version", "1.0.0"},
                                    {"md5", md5Hex(bytes)},
                                    {"file", "offline.zip"},
                                    {"publicKey", key.publicKey()}};
    if (!writeText(output / "offline.zip.sig", key.sign(bytes)) ||
        !writeText(output / "offline-package.json", package.dump(2) + "\n") ||
        !writeText(output / "web-scripts.json",
                   nlohmann::json{{"scripts", scripts}}.dump() + "\n")) {
        std::cerr << "cannot write the web data into " << output << "\n";
        return 1;
    }
    return 0;
}
