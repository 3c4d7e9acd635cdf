#pragma once
// The object values a store keeps besides plain numbers: strings, data, dates and a closed set of
// archivable values (numbers, strings, bytes, string lists, string maps).
//
//   store->set(tessel::Object{tessel::Date{1.7e9}}, "seen");
//   auto seen = store->getObject("seen", tessel::ObjectClass::Date);  // std::optional<Object>

#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tessel {

using Bytes = std::vector<uint8_t>;

// Seconds since 1970-01-01 00:00 UTC.
struct Date {
    double secondsSince1970 = 0;
    bool operator==(const Date&) const = default;
};

// What keyed archiving becomes: decoding never builds anything outside this set.
using ArchivedValue = std::variant<int64_t, double, std::string, Bytes, std::vector<std::string>,
                                   std::map<std::string, std::string>>;

using Object = std::variant<std::string, Bytes, Date, ArchivedValue>;

// The class a stored object is read back as.
enum class ObjectClass { String, MutableString, Data, MutableData, Date, Archived };

}  // namespace tessel
