#pragma once
// The data every store of one run gets: the same keys, written and read in the same shuffled
// orders, with the same values.
//
//   const auto& w = qan::bench::kv::Workload::shared();
//   for (uint32_t i : w.writeOrder()) store.put(w.key(i), w.intValue(i));

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qan::bench::kv {

// How much one run does; read once from the environment.
struct WorkloadSize {
    size_t keys = 1'000'000;      // TESSEL_BENCH_KEYS
    size_t reloadKeys = 100'000;  // never more than keys
    size_t changes = 300;         // TESSEL_BENCH_CHANGES
    size_t reloads = 5;           // open + first read, repeated

    static WorkloadSize fromEnvironment();
};

class Workload {
  public:
    static constexpr size_t kStringValueSize = 100;

    explicit Workload(const WorkloadSize& size);

    // Built on first use from WorkloadSize::fromEnvironment().
    static const Workload& shared();

    const WorkloadSize& size() const { return size_; }
    size_t keyCount() const { return keys_.size(); }
    const std::string& key(size_t i) const { return keys_[i]; }
    const std::vector<uint32_t>& writeOrder() const { return writeOrder_; }
    const std::vector<uint32_t>& readOrder() const { return readOrder_; }

    // Small non-negative numbers, like the counters and flags such stores hold.
    int32_t intValue(size_t i) const { return static_cast<int32_t>(i); }
    std::string_view stringValue(size_t i) const { return values_[i % values_.size()]; }

  private:
    WorkloadSize size_;
    std::vector<std::string> keys_;
    std::vector<std::string> values_;
    std::vector<uint32_t> writeOrder_;
    std::vector<uint32_t> readOrder_;
};

}  // namespace qan::bench::kv
