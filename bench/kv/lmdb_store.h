#pragma once
// LMDB as a peer: one environment in the folder, MDB_NOSYNC, puts committed every
// OpenOptions::batch; each get runs in the one read transaction, reset and renewed per get as
// LMDB recommends for many short reads.

#include <cstddef>
#include <string>
#include <string_view>

#include <lmdb.h>

#include "kv/bytes_store.h"
#include "kv/open_options.h"

namespace qan::bench::kv {

class LmdbStore : public BytesStore<LmdbStore> {
  public:
    static constexpr const char* kName = "LMDB";

    LmdbStore() = default;
    ~LmdbStore() { close(); }
    LmdbStore(const LmdbStore&) = delete;
    LmdbStore& operator=(const LmdbStore&) = delete;

    bool open(const std::string& dir, const OpenOptions& options);
    bool putBytes(std::string_view key, std::string_view value);
    bool getBytes(std::string_view key, std::string& value);
    bool flush();
    bool refresh() { return true; }
    void close();
    const std::string& error() const { return error_; }

  private:
    bool fail(const char* what, int rc);

    MDB_env* env_ = nullptr;
    MDB_dbi dbi_ = 0;
    MDB_txn* writeTxn_ = nullptr;
    MDB_txn* readTxn_ = nullptr;
    size_t batch_ = 1;
    size_t pending_ = 0;
    std::string error_;
};

}  // namespace qan::bench::kv
