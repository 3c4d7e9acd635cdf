#pragma once
// RocksDB as a peer: the database in the folder's "db", default options, every put on its own
// without sync (the WAL is written, not flushed to disk). A follower in another process is a
// secondary instance (its own files in "follower") that catches up with the writer's WAL before
// each read.

#include <memory>
#include <string>
#include <string_view>

#include "kv/bytes_store.h"
#include "kv/open_options.h"

namespace rocksdb {
class DB;
}

namespace qan::bench::kv {

class RocksdbStore : public BytesStore<RocksdbStore> {
  public:
    static constexpr const char* kName = "RocksDB";

    RocksdbStore();
    ~RocksdbStore();
    RocksdbStore(const RocksdbStore&) = delete;
    RocksdbStore& operator=(const RocksdbStore&) = delete;

    bool open(const std::string& dir, const OpenOptions& options);
    bool putBytes(std::string_view key, std::string_view value);
    bool getBytes(std::string_view key, std::string& value);
    bool flush() { return true; }
    bool refresh();
    void close();
    const std::string& error() const { return error_; }

  private:
    std::unique_ptr<rocksdb::DB> db_;
    bool follower_ = false;
    std::string error_;
};

}  // namespace qan::bench::kv
