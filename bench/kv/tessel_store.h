#pragma once
// Tessel through its core class: one store "bench" with the folder as its root path,
// single-process unless OpenOptions asks for another process; puts and gets are the typed
// set, getInt32 and getString. Nothing is flushed explicitly, like the peers' no-sync modes.

#include <cstdint>
#include <string>
#include <string_view>

#include "kv/open_options.h"

namespace tessel {
class Tessel;
}

namespace qan::bench::kv {

class TesselStore {
  public:
    static constexpr const char* kName = "Tessel";

    // Once per process, before the first open; the library keeps `rootDir` as its default root.
    static void initializeLibrary(const std::string& rootDir);

    TesselStore() = default;
    ~TesselStore() { close(); }
    TesselStore(const TesselStore&) = delete;
    TesselStore& operator=(const TesselStore&) = delete;

    bool open(const std::string& dir, const OpenOptions& options);
    bool put(std::string_view key, int32_t value);
    bool put(std::string_view key, std::string_view value);
    bool get(std::string_view key, int32_t& value);
    bool get(std::string_view key, std::string& value);
    bool flush() { return true; }
    bool refresh() { return true; }
    void close();
    const std::string& error() const { return error_; }

  private:
    bool fail(const char* what);

    tessel::Tessel* kv_ = nullptr;
    std::string root_;
    std::string error_;
};

}  // namespace qan::bench::kv
