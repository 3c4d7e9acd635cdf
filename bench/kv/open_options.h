#pragma once
// How a benchmark opens one store. Every store type of this folder has the same members, so the
// benchmarks are templates over the store type:
//
//   bool open(const std::string& dir, const OpenOptions& options);
//   bool put(std::string_view key, int32_t value);      also with std::string_view values
//   bool get(std::string_view key, int32_t& value);     also with std::string values
//   bool flush();    ends the open transaction, if any
//   bool refresh();  a follower catches up with the writer before a read
//   void close();
//   const std::string& error() const;

#include <cstddef>

namespace qan::bench::kv {

struct OpenOptions {
    // Puts per transaction, for stores that have transactions (LMDB, SQLite).
    size_t batch = 1;
    // Another process opens the same store at the same time.
    bool multiProcess = false;
    // This process only reads what another process writes.
    bool follower = false;
};

// Whether a store still holds its data once closed and opened again (a store kept only in
// memory says so with a kInMemory member).
template <class Store>
constexpr bool keepsDataWhenClosed() {
    return !requires { Store::kInMemory; };
}

}  // namespace qan::bench::kv
