#include "kv/leveldb_store.h"

#include <leveldb/db.h>

#include "kv/lsm_status.h"

namespace qan::bench::kv {

LeveldbStore::LeveldbStore() = default;
LeveldbStore::~LeveldbStore() = default;

bool LeveldbStore::open(const std::string& dir, const OpenOptions& options) {
    if (options.follower) {
        error_ = "LevelDB: one process at a time";
        return false;
    }
    leveldb::Options dbOptions;
    dbOptions.create_if_missing = true;
    leveldb::DB* db = nullptr;
    const leveldb::Status status = leveldb::DB::Open(dbOptions, dir, &db);
    db_.reset(db);
    return statusOk(status, "LevelDB open", error_);
}

bool LeveldbStore::putBytes(std::string_view key, std::string_view value) {
    return statusOk(db_->Put(leveldb::WriteOptions(), leveldb::Slice(key.data(), key.size()),
                             leveldb::Slice(value.data(), value.size())),
                    "LevelDB put", error_);
}

bool LeveldbStore::getBytes(std::string_view key, std::string& value) {
    return statusOk(
        db_->Get(leveldb::ReadOptions(), leveldb::Slice(key.data(), key.size()), &value),
        "LevelDB get", error_);
}

void LeveldbStore::close() { db_.reset(); }

}  // namespace qan::bench::kv
