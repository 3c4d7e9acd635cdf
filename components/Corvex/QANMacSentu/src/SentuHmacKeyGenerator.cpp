#include "SentuHmacKeyGenerator.h"

#include <cstdint>
#include <initializer_list>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "SentuRandom.h"

namespace qan::sentu {
namespace {

void appendField(std::string& message, const std::string& field) {
    uint64_t size = field.size();
    for (int shift = 56; shift >= 0; shift -= 8) {
        message.push_back(static_cast<char>((size >> shift) & 0xff));
    }
    message += field;
}

}  // namespace

SentuHmacKeyGenerator::SentuHmacKeyGenerator(std::function<std::string()> secret)
    : secret_(std::move(secret)) {}

bool SentuHmacKeyGenerator::initialize(const std::string& appKey, const std::string& appVersion) {
    std::lock_guard lock(mutex_);
    appKey_ = appKey;
    appVersion_ = appVersion;
    initialized_ = true;
    return true;
}

std::optional<std::string> SentuHmacKeyGenerator::generate(const std::string& busId,
                                                           const std::string& sentu36,
                                                           const std::string& busInfos) {
    std::string message;
    {
        std::lock_guard lock(mutex_);
        if (!initialized_) return std::nullopt;
        for (const std::string* field : std::initializer_list<const std::string*>{
                 &appKey_, &appVersion_, &busId, &sentu36, &busInfos}) {
            appendField(message, *field);
        }
    }
    const std::string key = secret_ ? secret_() : std::string();
    if (key.empty()) return std::nullopt;

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    if (HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &digestSize) == nullptr) {
        return std::nullopt;
    }
    return toHex(digest, digestSize);
}

}  // namespace qan::sentu
