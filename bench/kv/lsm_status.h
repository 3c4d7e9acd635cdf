#pragma once
// LevelDB and RocksDB answer every call with a Status of the same shape.

#include <string>

namespace qan::bench::kv {

// True when the call worked; otherwise false, with `error` set unless the key was only absent.
template <class Status>
bool statusOk(const Status& status, const char* what, std::string& error) {
    if (!status.ok() && !status.IsNotFound()) {
        error = std::string(what) + ": " + status.ToString();
    }
    return status.ok();
}

}  // namespace qan::bench::kv
