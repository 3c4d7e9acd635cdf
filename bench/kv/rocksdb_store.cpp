#include "kv/rocksdb_store.h"

#include <rocksdb/db.h>
#include <rocksdb/options.h>

#include "kv/lsm_status.h"

namespace qan::bench::kv {

RocksdbStore::RocksdbStore() = default;
RocksdbStore::~RocksdbStore() = default;

bool RocksdbStore::open(const std::string& dir, const OpenOptions& options) {
    follower_ = options.follower;
    rocksdb::Options dbOptions;
    rocksdb::DB* db = nullptr;
    rocksdb::Status status;
    if (follower_) {
        // A secondary keeps every table file open; it cannot follow one that was closed.
        dbOptions.max_open_files = -1;
        status = rocksdb::DB::OpenAsSecondary(dbOptions, dir + "/db", dir + "/follower", &db);
    } else {
        dbOptions.create_if_missing = true;
        status = rocksdb::DB::Open(dbOptions, dir + "/db", &db);
    }
    db_.reset(db);
    return statusOk(status, "RocksDB open", error_);
}

bool RocksdbStore::putBytes(std::string_view key, std::string_view value) {
    return statusOk(db_->Put(rocksdb::WriteOptions(), rocksdb::Slice(key.data(), key.size()),
                             rocksdb::Slice(value.data(), value.size())),
                    "RocksDB put", error_);
}

bool RocksdbStore::getBytes(std::string_view key, std::string& value) {
    return statusOk(
        db_->Get(rocksdb::ReadOptions(), rocksdb::Slice(key.data(), key.size()), &value),
        "RocksDB get", error_);
}

bool RocksdbStore::refresh() {
    if (!follower_) {
        return true;
    }
    return statusOk(db_->TryCatchUpWithPrimary(), "RocksDB catch up", error_);
}

void RocksdbStore::close() { db_.reset(); }

}  // namespace qan::bench::kv
