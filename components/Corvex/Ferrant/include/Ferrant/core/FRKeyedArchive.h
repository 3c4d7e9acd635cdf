#pragma once
// Keyed archives of the SDK's values in the project's tagged encoding (tessel's archived
// values): the archive is one string map from archive key to the tagged bytes of that entry, so
// every entry, and the archive itself, is one of the encoding's closed set of types. Decoding
// builds nothing else; an entry of the wrong type refuses the whole archive.
//
//   ferrant::FRKeyedArchiver out;
//   out.encodeInt("switchValue", 1);
//   out.encodeString("key", "k");
//   tessel::Bytes bytes = out.finish();
//
//   std::string error;
//   auto in = ferrant::FRKeyedUnarchiver::open(bytes, &error);
//   int64_t on = 0;
//   if (!in || !in->decodeInt("switchValue", on)) ...

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tessel/TesselObject.h"

namespace ferrant {

class FRKeyedArchiver {
  public:
    void encodeInt(const std::string& key, int64_t value);
    void encodeDouble(const std::string& key, double value);
    void encodeString(const std::string& key, const std::string& value);
    void encodeBytes(const std::string& key, const tessel::Bytes& value);
    tessel::Bytes finish() const;

  private:
    std::map<std::string, std::string> entries_;
};

class FRKeyedUnarchiver {
  public:
    // None, with the reason in `error`, for bytes that are not a keyed archive.
    static std::optional<FRKeyedUnarchiver> open(const tessel::Bytes& bytes,
                                                 std::string* error = nullptr);

    // Each decode leaves `out` alone and answers true when the key is absent; it answers false
    // (with the reason in error()) when the entry is of another type or out of range.
    bool decodeInt(const std::string& key, int64_t& out);
    bool decodeInt32(const std::string& key, int32_t& out);
    bool decodeDouble(const std::string& key, double& out);
    bool decodeString(const std::string& key, std::optional<std::string>& out);
    bool decodeBytes(const std::string& key, std::optional<tessel::Bytes>& out);

    const std::string& error() const { return error_; }

  private:
    const tessel::ArchivedValue* entry(const std::string& key);
    template <class T>
    const T* typed(const std::string& key, bool& ok);

    std::map<std::string, tessel::ArchivedValue> entries_;
    std::string error_;
};

}  // namespace ferrant
