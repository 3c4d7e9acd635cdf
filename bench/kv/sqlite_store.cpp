#include "kv/sqlite_store.h"

#include <filesystem>

namespace qan::bench::kv {

namespace {

// The writer and a follower in another process meet only briefly on the WAL locks.
constexpr int kBusyTimeoutMs = 5000;

}  // namespace

bool SqliteStore::fail(const char* what) {
    error_ = std::string("SQLite ") + what + ": " +
             (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory");
    return false;
}

bool SqliteStore::prepare(const char* sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement, nullptr) ==
               SQLITE_OK ||
           fail(sql);
}

bool SqliteStore::step(sqlite3_stmt* statement, const char* what) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    return rc == SQLITE_DONE || fail(what);
}

bool SqliteStore::open(const std::string& dir, const OpenOptions& options) {
    batch_ = options.batch == 0 ? 1 : options.batch;
    const std::string path = (std::filesystem::path(dir) / "kv.sqlite").string();
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) {
        return fail("open");
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=OFF;"
        "CREATE TABLE IF NOT EXISTS kv (k TEXT PRIMARY KEY NOT NULL, v NOT NULL) WITHOUT ROWID;";
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        return fail("setup");
    }
    return prepare("INSERT OR REPLACE INTO kv (k, v) VALUES (?1, ?2)", &put_) &&
           prepare("SELECT v FROM kv WHERE k = ?1", &get_) && prepare("BEGIN", &begin_) &&
           prepare("COMMIT", &commit_);
}

template <class BindValue>
bool SqliteStore::putWith(std::string_view key, BindValue bindValue) {
    if (!inTransaction_) {
        if (!step(begin_, "BEGIN")) {
            return false;
        }
        inTransaction_ = true;
    }
    sqlite3_bind_text(put_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    bindValue(put_);
    if (!step(put_, "INSERT")) {
        return false;
    }
    return ++pending_ < batch_ || flush();
}

bool SqliteStore::put(std::string_view key, int32_t value) {
    return putWith(key, [value](sqlite3_stmt* s) { sqlite3_bind_int(s, 2, value); });
}

bool SqliteStore::put(std::string_view key, std::string_view value) {
    return putWith(key, [value](sqlite3_stmt* s) {
        sqlite3_bind_blob(s, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    });
}

template <class Read>
bool SqliteStore::getWith(std::string_view key, Read read) {
    sqlite3_bind_text(get_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(get_);
    if (rc == SQLITE_ROW) {
        read(get_);
    }
    sqlite3_reset(get_);
    return rc == SQLITE_ROW || (rc != SQLITE_DONE && fail("SELECT"));
}

bool SqliteStore::get(std::string_view key, int32_t& value) {
    return getWith(key, [&value](sqlite3_stmt* s) { value = sqlite3_column_int(s, 0); });
}

bool SqliteStore::get(std::string_view key, std::string& value) {
    return getWith(key, [&value](sqlite3_stmt* s) {
        value.assign(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                     static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    });
}

bool SqliteStore::flush() {
    pending_ = 0;
    if (!inTransaction_) {
        return true;
    }
    inTransaction_ = false;
    return step(commit_, "COMMIT");
}

void SqliteStore::close() {
    for (sqlite3_stmt** statement : {&put_, &get_, &begin_, &commit_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    if (db_ != nullptr) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    inTransaction_ = false;
    pending_ = 0;
}

}  // namespace qan::bench::kv
