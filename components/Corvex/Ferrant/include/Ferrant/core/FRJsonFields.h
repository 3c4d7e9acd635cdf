#pragma once
// Field-by-field JSON mapping of the configuration server's records. A record lists its fields
// once, in `mapFields(io, record)`; the same list writes it (FRJsonWriter) and reads it
// (FRJsonReader), so the JSON name of a field cannot differ between the two directions.
//
//   struct Answer {
//       uint64_t code = 0;
//       std::optional<std::string> msg;
//       template <class IO, class Self> static void mapFields(IO& io, Self& r) {
//           io.integer("code", r.code);
//           io.text("msg", r.msg);
//       }
//   };
//   nlohmann::json j = ferrant::writeRecord(Answer{});
//   std::optional<Answer> back = ferrant::readRecord<Answer>(j, &error);
//
// Writing: unset optionals are left out; integers, floats and flags are always written; a flag
// is written as 0 or 1, a boolean object as true or false. Reading: a missing member or a JSON
// null keeps the default, members nobody names are ignored, a flag or boolean accepts either
// form, and a member of the wrong type refuses the whole record with a reason naming it.

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace ferrant {

class FRJsonWriter;
class FRJsonReader;

template <class R>
nlohmann::json writeRecord(const R& record);
template <class R>
std::optional<R> readRecord(const nlohmann::json& json, std::string* error = nullptr);

class FRJsonWriter {
  public:
    nlohmann::json out = nlohmann::json::object();

    void text(const char* name, const std::optional<std::string>& v) {
        if (v) out[name] = *v;
    }
    template <class Int>
    requires std::is_integral_v<Int>
    void integer(const char* name, const Int& v) { out[name] = v; }
    void real(const char* name, const float& v) { out[name] = v; }
    void flag(const char* name, const uint8_t& v) { out[name] = v ? 1 : 0; }
    void boolean(const char* name, const std::optional<bool>& v) {
        if (v) out[name] = *v;
    }
    // Any JSON value kept as it came (string-keyed maps, untyped arrays).
    void object(const char* name, const std::optional<nlohmann::json>& v) {
        if (v) out[name] = *v;
    }
    void array(const char* name, const std::optional<nlohmann::json>& v) { object(name, v); }
    void texts(const char* name, const std::optional<std::vector<std::string>>& v) {
        if (v) out[name] = *v;
    }
    void integers(const char* name, const std::optional<std::vector<int64_t>>& v) {
        if (v) out[name] = *v;
    }
    template <class R>
    void record(const char* name, const std::optional<R>& v) {
        if (v) out[name] = writeRecord(*v);
    }
    template <class R>
    void records(const char* name, const std::optional<std::vector<R>>& v) {
        if (!v) return;
        nlohmann::json list = nlohmann::json::array();
        for (const R& r : *v) list.push_back(writeRecord(r));
        out[name] = std::move(list);
    }
    template <class R>
    void recordMap(const char* name, const std::optional<std::map<std::string, R>>& v) {
        if (!v) return;
        nlohmann::json map = nlohmann::json::object();
        for (const auto& [k, r] : *v) map[k] = writeRecord(r);
        out[name] = std::move(map);
    }
};

class FRJsonReader {
  public:
    explicit FRJsonReader(const nlohmann::json& in) : in_(in) {}

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    void text(const char* name, std::optional<std::string>& v) {
        if (const auto* m = member(name)) {
            if (m->is_string())
                v = m->get<std::string>();
            else
                fail(name, "a text");
        }
    }
    template <class Int>
    requires std::is_integral_v<Int>
    void integer(const char* name, Int& v) {
        const auto* m = member(name);
        if (!m) return;
        if (m->is_number_unsigned()) {
            const uint64_t u = m->get<uint64_t>();
            if (u <= static_cast<uint64_t>(std::numeric_limits<Int>::max())) {
                v = static_cast<Int>(u);
                return;
            }
        } else if (m->is_number_integer()) {
            const int64_t i = m->get<int64_t>();
            if (std::is_signed_v<Int>
                    ? (i >= static_cast<int64_t>(std::numeric_limits<Int>::min()) &&
                       i <= static_cast<int64_t>(std::numeric_limits<Int>::max()))
                    : i >= 0) {
                v = static_cast<Int>(i);
                return;
            }
        }
        fail(name, "an integer in range");
    }
    void real(const char* name, float& v) {
        if (const auto* m = member(name)) {
            if (m->is_number())
                v = m->get<float>();
            else
                fail(name, "a number");
        }
    }
    void flag(const char* name, uint8_t& v) {
        if (const auto* m = member(name)) {
            if (auto b = truth(*m))
                v = *b ? 1 : 0;
            else
                fail(name, "a flag");
        }
    }
    void boolean(const char* name, std::optional<bool>& v) {
        if (const auto* m = member(name)) {
            if (auto b = truth(*m))
                v = *b;
            else
                fail(name, "a boolean");
        }
    }
    void object(const char* name, std::optional<nlohmann::json>& v) {
        if (const auto* m = member(name)) {
            if (m->is_object())
                v = *m;
            else
                fail(name, "an object");
        }
    }
    void array(const char* name, std::optional<nlohmann::json>& v) {
        if (const auto* m = member(name)) {
            if (m->is_array())
                v = *m;
            else
                fail(name, "an array");
        }
    }
    void texts(const char* name, std::optional<std::vector<std::string>>& v) {
        const auto* m = member(name);
        if (!m) return;
        std::vector<std::string> list;
        if (m->is_array()) {
            for (const auto& e : *m) {
                if (!e.is_string()) break;
                list.push_back(e.get<std::string>());
            }
        }
        if (!m->is_array() || list.size() != m->size()) return fail(name, "an array of texts");
        v = std::move(list);
    }
    void integers(const char* name, std::optional<std::vector<int64_t>>& v) {
        const auto* m = member(name);
        if (!m) return;
        std::vector<int64_t> list;
        if (m->is_array()) {
            for (const auto& e : *m) {
                if (!e.is_number_integer()) break;
                list.push_back(e.get<int64_t>());
            }
        }
        if (!m->is_array() || list.size() != m->size()) return fail(name, "an array of integers");
        v = std::move(list);
    }
    template <class R>
    void record(const char* name, std::optional<R>& v) {
        if (const auto* m = member(name)) {
            std::string why;
            if (auto r = readRecord<R>(*m, &why))
                v = std::move(*r);
            else
                fail(name, why);
        }
    }
    template <class R>
    void records(const char* name, std::optional<std::vector<R>>& v) {
        const auto* m = member(name);
        if (!m) return;
        if (!m->is_array()) return fail(name, "an array");
        std::vector<R> list;
        for (const auto& e : *m) {
            std::string why;
            auto r = readRecord<R>(e, &why);
            if (!r) return fail(name, why);
            list.push_back(std::move(*r));
        }
        v = std::move(list);
    }
    template <class R>
    void recordMap(const char* name, std::optional<std::map<std::string, R>>& v) {
        const auto* m = member(name);
        if (!m) return;
        if (!m->is_object()) return fail(name, "an object");
        std::map<std::string, R> map;
        for (const auto& [k, e] : m->items()) {
            std::string why;
            auto r = readRecord<R>(e, &why);
            if (!r) return fail(name, why);
            map.emplace(k, std::move(*r));
        }
        v = std::move(map);
    }

  private:
    const nlohmann::json* member(const char* name) const {
        auto it = in_.find(name);
        return it == in_.end() || it->is_null() ? nullptr : &*it;
    }
    static std::optional<bool> truth(const nlohmann::json& m) {
        if (m.is_boolean()) return m.get<bool>();
        if (m.is_number()) return m.get<double>() != 0;
        return std::nullopt;
    }
    void fail(const char* name, const std::string& what) {
        if (error_.empty()) error_ = std::string("member \"") + name + "\" is not " + what;
    }

    const nlohmann::json& in_;
    std::string error_;
};

template <class R>
nlohmann::json writeRecord(const R& record) {
    FRJsonWriter writer;
    R::mapFields(writer, record);
    return std::move(writer.out);
}

template <class R>
std::optional<R> readRecord(const nlohmann::json& json, std::string* error) {
    if (!json.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    R record;
    FRJsonReader reader(json);
    R::mapFields(reader, record);
    if (!reader.ok()) {
        if (error) *error = reader.error();
        return std::nullopt;
    }
    return record;
}

}  // namespace ferrant
