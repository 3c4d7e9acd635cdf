#pragma once
// The user defaults: one XML property list per domain, at paths::preferences()/<domain>.plist.
//
//   using namespace qan::defaults;
//   auto loaded = Defaults::load("com.velmora.qanmac");
//   if (!loaded) { log(loaded.error()); return; }   // a corrupt file stays as it is
//   Dictionary d = loaded.value();
//   d["lastLaunch"] = std::int64_t{1700000000};
//   if (auto saved = Defaults::save("com.velmora.qanmac", d); !saved) log(saved.error());
//
// A missing file is an empty domain. save() writes a temporary file beside the target and
// renames it over, so readers see the old file or the new one, never a part. A domain is a
// plain file name: not empty, no '/', no NUL, not "." or "..".

#include <filesystem>
#include <string>
#include <string_view>

#include "qan/defaults/value.h"

namespace qan::defaults {

class Status {
  public:
    static Status success() { return Status({}); }
    static Status failure(std::string error) { return Status(std::move(error)); }

    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }

  private:
    explicit Status(std::string error) : error_(std::move(error)) {}
    std::string error_;
};

class LoadResult {
  public:
    static LoadResult success(Dictionary values) { return LoadResult(std::move(values), {}); }
    static LoadResult failure(std::string error) { return LoadResult({}, std::move(error)); }

    bool ok() const { return error_.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& error() const { return error_; }
    // Empty on failure.
    const Dictionary& value() const { return values_; }

  private:
    LoadResult(Dictionary values, std::string error)
        : values_(std::move(values)), error_(std::move(error)) {}
    Dictionary values_;
    std::string error_;
};

class Defaults {
  public:
    [[nodiscard]] static LoadResult load(std::string_view domain);
    [[nodiscard]] static Status save(std::string_view domain, const Dictionary& values);
    // Removing a domain that has no file succeeds.
    [[nodiscard]] static Status remove(std::string_view domain);

    // The domain's file, or an empty path for a domain that is not a plain file name.
    static std::filesystem::path fileFor(std::string_view domain);
};

}  // namespace qan::defaults
