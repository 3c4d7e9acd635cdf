#include "Depona/DeponaFileImpl.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include <openssl/evp.h>

namespace fs = std::filesystem;

const std::shared_ptr<DeponaFileImpl>& DeponaFileImpl::sharedInstance() {
    static const auto* instance =
        new std::shared_ptr<DeponaFileImpl>(std::make_shared<DeponaFileImpl>());
    return *instance;
}

bool DeponaFileImpl::fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

bool DeponaFileImpl::createDirectory(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

bool DeponaFileImpl::removeItem(const std::string& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    return !ec;
}

bool DeponaFileImpl::moveItem(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

std::optional<std::string> DeponaFileImpl::md5OfFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) {
        return std::nullopt;
    }
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        EVP_DigestUpdate(ctx.get(), buffer, static_cast<size_t>(in.gcount()));
    }
    if (in.bad()) {
        return std::nullopt;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) {
        return std::nullopt;
    }
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}
