#pragma once
// LevelDB as a peer: default options, every put on its own without sync (the log is written,
// not flushed to disk). One process at a time: LevelDB locks its folder, so it has no follower.

#include <memory>
#include <string>
#include <string_view>

#include "kv/bytes_store.h"
#include "kv/open_options.h"

namespace leveldb {
class DB;
}

namespace qan::bench::kv {

class LeveldbStore : public BytesStore<LeveldbStore> {
  public:
    static constexpr const char* kName = "LevelDB";

    LeveldbStore();
    ~LeveldbStore();
    LeveldbStore(const LeveldbStore&) = delete;
    LeveldbStore& operator=(const LeveldbStore&) = delete;

    bool open(const std::string& dir, const OpenOptions& options);
    bool putBytes(std::string_view key, std::string_view value);
    bool getBytes(std::string_view key, std::string& value);
    bool flush() { return true; }
    bool refresh() { return true; }
    void close();
    const std::string& error() const { return error_; }

  private:
    std::unique_ptr<leveldb::DB> db_;
    std::string error_;
};

}  // namespace qan::bench::kv
