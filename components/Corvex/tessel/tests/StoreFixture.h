#pragma once
// A private root for store tests, and helpers that read a store's two files as bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "qan/testsupport/test_root.h"
#include "tessel/MemoryFile.h"
#include "tessel/Tessel.h"
#include "tessel/TesselBuffer.h"

namespace tessel::testing {

using Bytes = std::vector<uint8_t>;

inline bool put(Tessel& kv, const std::string& key, const std::string& value) {
    return kv.setDataForKey(TesselBuffer(value.data(), value.size()), key, false);
}

inline std::string get(Tessel& kv, const std::string& key) {
    TesselBuffer value = kv.getDataForKey(key);
    return std::string(static_cast<const char*>(value.getPtr()), value.length());
}

inline uint32_t u32At(const Bytes& bytes, size_t offset) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

inline void putU32(Bytes& bytes, size_t offset, uint32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

class StoreTest : public ::testing::Test {
  protected:
    std::unique_ptr<Tessel> open(const std::string& id, TesselMode mode = TesselSingleProcess,
                                 const std::string& cryptKey = {}, size_t capacity = 0) {
        return std::make_unique<Tessel>(id, mode, cryptKey, root(), capacity);
    }

    std::string root() const { return m_root.path().string(); }
    std::string dataPath(const std::string& id) const { return root() + "/" + id; }
    std::string metaPath(const std::string& id) const { return dataPath(id) + ".crc"; }

    static Bytes readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void writeFile(const std::string& path, const Bytes& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    // Meta record fields by their offsets.
    uint32_t metaField(const std::string& id, size_t offset) const {
        return u32At(readFile(metaPath(id)), offset);
    }
    uint32_t sequence(const std::string& id) const { return metaField(id, 8); }

    // The item region in use, as the data file header gives it.
    Bytes region(const std::string& id) const {
        Bytes data = readFile(dataPath(id));
        const uint32_t size = u32At(data, 0);
        return Bytes(data.begin() + 4, data.begin() + 4 + size);
    }

    static std::string pageOf(char fill) { return std::string(DEFAULT_MMAP_SIZE, fill); }

  private:
    qan::testsupport::TestRoot m_root;
};

// Items of an unencrypted region after its 4-byte size holder, in file order.
struct Item {
    std::string key;
    std::string value;
    bool operator==(const Item&) const = default;
};

inline std::vector<Item> parseRegion(const Bytes& region, size_t start = 4) {
    std::vector<Item> items;
    size_t pos = start;
    auto varint = [&]() {
        uint32_t value = 0;
        for (int shift = 0; pos < region.size(); shift += 7) {
            const uint8_t byte = region[pos++];
            value |= static_cast<uint32_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        return value;
    };
    auto text = [&](uint32_t length) {
        length = static_cast<uint32_t>(std::min<size_t>(length, region.size() - pos));
        std::string s(region.begin() + pos, region.begin() + pos + length);
        pos += length;
        return s;
    };
    while (pos < region.size()) {
        Item item;
        item.key = text(varint());
        item.value = text(varint());
        items.push_back(item);
    }
    return items;
}

inline void PrintTo(const Item& item, std::ostream* os) {
    *os << "{" << item.key << ", " << item.value.size() << " bytes}";
}

}  // namespace tessel::testing
