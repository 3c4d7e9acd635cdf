#include "kv/lmdb_store.h"

namespace qan::bench::kv {

namespace {

// Address space only: the file grows with the data.
constexpr size_t kMapSize = size_t{8} << 30;

MDB_val valueOf(std::string_view bytes) {
    return MDB_val{bytes.size(), const_cast<char*>(bytes.data())};
}

}  // namespace

bool LmdbStore::fail(const char* what, int rc) {
    error_ = std::string("LMDB ") + what + ": " + mdb_strerror(rc);
    return false;
}

bool LmdbStore::open(const std::string& dir, const OpenOptions& options) {
    batch_ = options.batch == 0 ? 1 : options.batch;
    int rc = mdb_env_create(&env_);
    if (rc != 0) {
        env_ = nullptr;
        return fail("env_create", rc);
    }
    if ((rc = mdb_env_set_mapsize(env_, kMapSize)) != 0 ||
        (rc = mdb_env_open(env_, dir.c_str(), MDB_NOSYNC, 0644)) != 0) {
        return fail("env_open", rc);
    }
    MDB_txn* txn = nullptr;
    if ((rc = mdb_txn_begin(env_, nullptr, 0, &txn)) != 0) {
        return fail("txn_begin", rc);
    }
    if ((rc = mdb_dbi_open(txn, nullptr, 0, &dbi_)) != 0) {
        mdb_txn_abort(txn);
        return fail("dbi_open", rc);
    }
    if ((rc = mdb_txn_commit(txn)) != 0) {
        return fail("txn_commit", rc);
    }
    if ((rc = mdb_txn_begin(env_, nullptr, MDB_RDONLY, &readTxn_)) != 0) {
        readTxn_ = nullptr;
        return fail("read txn_begin", rc);
    }
    mdb_txn_reset(readTxn_);
    return true;
}

bool LmdbStore::putBytes(std::string_view key, std::string_view value) {
    int rc = 0;
    if (writeTxn_ == nullptr && (rc = mdb_txn_begin(env_, nullptr, 0, &writeTxn_)) != 0) {
        writeTxn_ = nullptr;
        return fail("txn_begin", rc);
    }
    MDB_val k = valueOf(key);
    MDB_val v = valueOf(value);
    if ((rc = mdb_put(writeTxn_, dbi_, &k, &v, 0)) != 0) {
        return fail("put", rc);
    }
    return ++pending_ < batch_ || flush();
}

bool LmdbStore::getBytes(std::string_view key, std::string& value) {
    int rc = mdb_txn_renew(readTxn_);
    if (rc != 0) {
        return fail("txn_renew", rc);
    }
    MDB_val k = valueOf(key);
    MDB_val v{};
    rc = mdb_get(readTxn_, dbi_, &k, &v);
    if (rc == 0) {
        value.assign(static_cast<const char*>(v.mv_data), v.mv_size);
    }
    mdb_txn_reset(readTxn_);
    return rc == 0 || (rc != MDB_NOTFOUND && fail("get", rc));
}

bool LmdbStore::flush() {
    pending_ = 0;
    if (writeTxn_ == nullptr) {
        return true;
    }
    const int rc = mdb_txn_commit(writeTxn_);
    writeTxn_ = nullptr;
    return rc == 0 || fail("txn_commit", rc);
}

void LmdbStore::close() {
    if (writeTxn_ != nullptr) {
        mdb_txn_abort(writeTxn_);
        writeTxn_ = nullptr;
    }
    if (readTxn_ != nullptr) {
        mdb_txn_abort(readTxn_);
        readTxn_ = nullptr;
    }
    if (env_ != nullptr) {
        mdb_env_close(env_);
        env_ = nullptr;
    }
}

}  // namespace qan::bench::kv
