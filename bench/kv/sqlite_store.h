#pragma once
// SQLite as a peer: one file "kv.sqlite" with a WITHOUT ROWID table (k TEXT PRIMARY KEY, v),
// journal_mode=WAL, synchronous=OFF; one prepared statement each for the put ("INSERT OR
// REPLACE"), the get and the transaction ends; puts are committed every OpenOptions::batch,
// gets run each in its own implicit transaction. int32 values are INTEGER columns, strings
// BLOBs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "kv/open_options.h"

namespace qan::bench::kv {

class SqliteStore {
  public:
    static constexpr const char* kName = "SQLite";

    SqliteStore() = default;
    ~SqliteStore() { close(); }
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool open(const std::string& dir, const OpenOptions& options);
    bool put(std::string_view key, int32_t value);
    bool put(std::string_view key, std::string_view value);
    bool get(std::string_view key, int32_t& value);
    bool get(std::string_view key, std::string& value);
    bool flush();
    bool refresh() { return true; }
    void close();
    const std::string& error() const { return error_; }

  private:
    bool fail(const char* what);
    bool prepare(const char* sql, sqlite3_stmt** statement);
    bool step(sqlite3_stmt* statement, const char* what);
    // Binds the key, lets `bindValue` bind ?2, runs the put and counts it into the batch.
    template <class BindValue>
    bool putWith(std::string_view key, BindValue bindValue);
    // Runs the get; `read` takes the row's column 0 when the key is there.
    template <class Read>
    bool getWith(std::string_view key, Read read);

    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;
    sqlite3_stmt* get_ = nullptr;
    sqlite3_stmt* begin_ = nullptr;
    sqlite3_stmt* commit_ = nullptr;
    size_t batch_ = 1;
    size_t pending_ = 0;
    bool inTransaction_ = false;
    std::string error_;
};

}  // namespace qan::bench::kv
