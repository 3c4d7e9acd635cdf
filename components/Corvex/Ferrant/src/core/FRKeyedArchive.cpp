#include "Ferrant/core/FRKeyedArchive.h"

#include <limits>

#include "tessel/ArchivedValueCoder.h"

namespace ferrant {

namespace {

std::string encoded(const tessel::ArchivedValue& value) {
    const tessel::Bytes bytes = tessel::encodeArchivedValue(value);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

void FRKeyedArchiver::encodeInt(const std::string& key, int64_t value) {
    entries_[key] = encoded(tessel::ArchivedValue(value));
}

void FRKeyedArchiver::encodeDouble(const std::string& key, double value) {
    entries_[key] = encoded(tessel::ArchivedValue(value));
}

void FRKeyedArchiver::encodeString(const std::string& key, const std::string& value) {
    entries_[key] = encoded(tessel::ArchivedValue(value));
}

void FRKeyedArchiver::encodeBytes(const std::string& key, const tessel::Bytes& value) {
    entries_[key] = encoded(tessel::ArchivedValue(value));
}

tessel::Bytes FRKeyedArchiver::finish() const {
    return tessel::encodeArchivedValue(tessel::ArchivedValue(entries_));
}

std::optional<FRKeyedUnarchiver> FRKeyedUnarchiver::open(const tessel::Bytes& bytes,
                                                         std::string* error) {
    auto top = tessel::decodeArchivedValue(bytes.data(), bytes.size(), error);
    if (!top) {
        return std::nullopt;
    }
    const auto* map = std::get_if<std::map<std::string, std::string>>(&*top);
    if (!map) {
        if (error) *error = "not a keyed archive";
        return std::nullopt;
    }
    FRKeyedUnarchiver archive;
    for (const auto& [key, raw] : *map) {
        std::string why;
        auto value = tessel::decodeArchivedValue(reinterpret_cast<const uint8_t*>(raw.data()),
                                                 raw.size(), &why);
        if (!value) {
            if (error) *error = "entry \"" + key + "\": " + why;
            return std::nullopt;
        }
        archive.entries_.emplace(key, std::move(*value));
    }
    return archive;
}

template <class T>
const T* FRKeyedUnarchiver::typed(const std::string& key, bool& ok) {
    ok = true;
    auto it = entries_.find(key);
    if (it == entries_.end()) {
        return nullptr;
    }
    const T* value = std::get_if<T>(&it->second);
    if (!value) {
        ok = false;
        if (error_.empty()) error_ = "entry \"" + key + "\" has another type";
    }
    return value;
}

bool FRKeyedUnarchiver::decodeInt(const std::string& key, int64_t& out) {
    bool ok = true;
    if (const auto* v = typed<int64_t>(key, ok)) out = *v;
    return ok;
}

bool FRKeyedUnarchiver::decodeInt32(const std::string& key, int32_t& out) {
    int64_t wide = out;
    if (!decodeInt(key, wide)) {
        return false;
    }
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max()) {
        if (error_.empty()) error_ = "entry \"" + key + "\" is out of 32-bit range";
        return false;
    }
    out = static_cast<int32_t>(wide);
    return true;
}

bool FRKeyedUnarchiver::decodeDouble(const std::string& key, double& out) {
    bool ok = true;
    if (const auto* v = typed<double>(key, ok)) out = *v;
    return ok;
}

bool FRKeyedUnarchiver::decodeString(const std::string& key, std::optional<std::string>& out) {
    bool ok = true;
    if (const auto* v = typed<std::string>(key, ok)) out = *v;
    return ok;
}

bool FRKeyedUnarchiver::decodeBytes(const std::string& key, std::optional<tessel::Bytes>& out) {
    bool ok = true;
    if (const auto* v = typed<tessel::Bytes>(key, ok)) out = *v;
    return ok;
}

}  // namespace ferrant
