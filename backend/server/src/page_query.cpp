#include "page_query.h"

#include <algorithm>
#include <type_traits>

namespace qan_backend {

namespace {

using nlohmann::json;

// Bounds a client-given count so that paging arithmetic cannot overflow.
constexpr int64_t kMaxCount = 1000;

bool readInteger(const json& body, const char* key, int64_t& into, std::string& error) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return true;
    if (!it->is_number_integer()) {
        error = std::string(key) + " is not an integer";
        return false;
    }
    into = std::clamp<int64_t>(it->get<int64_t>(), 0, kMaxCount);
    return true;
}

template <class T>
bool readLists(const json& body, const char* key, const char* member,
               std::map<std::string, std::vector<T>>& into, std::string& error) {
    const auto it = body.find(key);
    if (it == body.end() || it->is_null()) return true;
    if (!it->is_object()) {
        error = std::string(key) + " is not an object";
        return false;
    }
    for (const auto& [name, entry] : it->items()) {
        const json values = entry.is_object() ? entry.value(member, json()) : json();
        if (!values.is_array()) {
            error = std::string(key) + "." + name + " has no " + member + " list";
            return false;
        }
        std::vector<T> list;
        for (const json& value : values) {
            const bool fits =
                std::is_same_v<T, std::string> ? value.is_string() : value.is_number_integer();
            if (!fits) {
                error = std::string(key) + "." + name + " holds a value of another kind";
                return false;
            }
            list.push_back(value.get<T>());
        }
        into[name] = std::move(list);
    }
    return true;
}

}  // namespace

std::optional<PageQuery> PageQuery::read(const json& body, std::string& error) {
    PageQuery query;
    const json layout = body.value("layout", json(""));
    if (!layout.is_string()) {
        error = "layout is not a text";
        return std::nullopt;
    }
    const std::string text = layout.get<std::string>();
    for (size_t start = 0; start <= text.size();) {
        const size_t bar = std::min(text.find('|', start), text.size());
        if (bar > start) query.cardIds.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    if (!readInteger(body, "size", query.size, error) ||
        !readInteger(body, "offset", query.offset, error) ||
        !readLists(body, "listS", "repStr", query.listS, error) ||
        !readLists(body, "listI", "repInt", query.listI, error))
        return std::nullopt;
    return query;
}

const std::vector<std::string>& PageQuery::strings(const std::string& name) const {
    static const std::vector<std::string> kNone;
    const auto it = listS.find(name);
    return it == listS.end() ? kNone : it->second;
}

std::optional<int64_t> PageQuery::firstInt(const std::string& name) const {
    const auto it = listI.find(name);
    if (it == listI.end() || it->second.empty()) return std::nullopt;
    return it->second.front();
}

PageQuery::Window PageQuery::window() const {
    const auto bounded = [](int64_t value) { return std::clamp<int64_t>(value, 0, kMaxCount); };
    if (const auto page = firstInt("page_index")) {
        const int64_t perPage =
            bounded(firstInt("limit").value_or(firstInt("page_size").value_or(size)));
        const int64_t index = std::max<int64_t>(bounded(*page), 1);
        return {static_cast<size_t>((index - 1) * perPage), static_cast<size_t>(perPage)};
    }
    return {static_cast<size_t>(bounded(offset)), static_cast<size_t>(bounded(size))};
}

}  // namespace qan_backend
