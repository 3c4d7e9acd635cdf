#pragma once
// Security keys as HMAC-SHA256 under the service's secret token, over the application key
// and version, the business id, the long identifier and the business information (each
// prefixed by its 8-byte big-endian length, so no two inputs share a message). Answers
// 64 lower-case hex digits.

#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "QANMacSentu/SentuService.h"

namespace qan::sentu {

class SentuHmacKeyGenerator final : public SentuKeyGenerator {
  public:
    // `secret` answers the current token (hex), empty when there is none.
    explicit SentuHmacKeyGenerator(std::function<std::string()> secret);

    bool initialize(const std::string& appKey, const std::string& appVersion) override;
    std::optional<std::string> generate(const std::string& busId, const std::string& sentu36,
                                        const std::string& busInfos) override;

  private:
    const std::function<std::string()> secret_;
    std::mutex mutex_;
    bool initialized_ = false;
    std::string appKey_;
    std::string appVersion_;
};

}  // namespace qan::sentu
