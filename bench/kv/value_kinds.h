#pragma once
// The two kinds of value every store is measured with: what is put for key i, what a get reads
// into, and a digest of a value; reads are checked by adding up the digests of what was read
// and of what was put under the same keys.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kv/workload.h"

namespace qan::bench::kv {

struct IntValues {
    static constexpr const char* kName = "int32";
    using Read = int32_t;
    static int32_t value(const Workload& w, size_t i) { return w.intValue(i); }
    static int64_t digest(int32_t value) { return value; }
};

struct StringValues {
    static constexpr const char* kName = "100 B string";
    using Read = std::string;
    static std::string_view value(const Workload& w, size_t i) { return w.stringValue(i); }
    static int64_t digest(std::string_view value) {
        return value.empty() ? 0
                             : static_cast<int64_t>(value.size()) +
                                   static_cast<unsigned char>(value[value.size() / 2]);
    }
};

}  // namespace qan::bench::kv
