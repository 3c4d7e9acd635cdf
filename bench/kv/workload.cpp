#include "kv/workload.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>

namespace qan::bench::kv {

namespace {

size_t positiveFromEnvironment(const char* name, size_t fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return fallback;
    }
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value == 0) {
        std::fprintf(stderr, "%s=%s is not a positive count; using %zu\n", name, text, fallback);
        return fallback;
    }
    return static_cast<size_t>(value);
}

std::vector<uint32_t> shuffledIndices(size_t count, std::mt19937_64& random) {
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

}  // namespace

WorkloadSize WorkloadSize::fromEnvironment() {
    WorkloadSize size;
    size.keys = positiveFromEnvironment("TESSEL_BENCH_KEYS", size.keys);
    size.reloadKeys = std::min(size.reloadKeys, size.keys);
    size.changes = positiveFromEnvironment("TESSEL_BENCH_CHANGES", size.changes);
    return size;
}

Workload::Workload(const WorkloadSize& size) : size_(size) {
    // A fixed seed keeps runs comparable with each other, not only peers within one run.
    std::mt19937_64 random(20261217);
    keys_.reserve(size.keys);
    char text[32];
    for (size_t i = 0; i < size.keys; ++i) {
        std::snprintf(text, sizeof text, "key_%07zu", i);
        keys_.emplace_back(text);
    }
    // Distinct printable values, so no store can gain from values repeating back to back.
    std::uniform_int_distribution<int> printable('!', '~');
    values_.resize(1024);
    for (auto& value : values_) {
        value.resize(kStringValueSize);
        for (char& c : value) {
            c = static_cast<char>(printable(random));
        }
    }
    writeOrder_ = shuffledIndices(size.keys, random);
    readOrder_ = shuffledIndices(size.keys, random);
}

const Workload& Workload::shared() {
    static const Workload workload(WorkloadSize::fromEnvironment());
    return workload;
}

}  // namespace qan::bench::kv
