#pragma once
// The requests the stand-in has seen, newest last, for tests to read back: JSON commands,
// plain requests and long-link frames. Secrets in bodies (tokens, app keys) are hidden before
// anything is kept; the list keeps the newest kMaxEntries, and an entry larger than
// kMaxEntryBytes keeps only the size of its body or message.

#include <cstddef>
#include <deque>

#include <nlohmann/json.hpp>

namespace qan_backend {

class RequestLog {
  public:
    static constexpr std::size_t kMaxEntries = 2000;
    static constexpr std::size_t kMaxEntryBytes = 16 * 1024;

    // Stamps the entry with a sequence number ("seq").
    void add(nlohmann::json entry);
    nlohmann::json list() const;
    void clear();

  private:
    std::deque<nlohmann::json> entries_;
    uint64_t next_ = 1;
};

// A copy with the values of secret keys (tokens, app keys, any key ending in "token" or
// "key" whatever its case) replaced by "<hidden>", at any depth.
nlohmann::json withoutSecrets(const nlohmann::json& value);

}  // namespace qan_backend
