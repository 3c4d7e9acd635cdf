#pragma once
// What a page command asks for: the cards of its layout and the filters and paging of its
// body, read from the body the store's command builder makes:
//
//   {"bid": "qanmac", "size": 10, "offset": 0, "layout": "GameList",
//    "listS": {"pkgname": {"repStr": ["com.example"]}},
//    "listI": {"cate_id": {"repInt": [101]}, "page_index": {"repInt": [2]}}}

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace qan_backend {

struct PageQuery {
    std::vector<std::string> cardIds;  // the "|"-joined layout, empty parts left out
    std::map<std::string, std::vector<std::string>> listS;
    std::map<std::string, std::vector<int64_t>> listI;
    int64_t size = 10;
    int64_t offset = 0;

    // None, with the reason, when the body is not in that shape.
    static std::optional<PageQuery> read(const nlohmann::json& body, std::string& error);

    const std::vector<std::string>& strings(const std::string& name) const;
    // The first integer of a listI entry; none when absent or empty.
    std::optional<int64_t> firstInt(const std::string& name) const;

    struct Window {
        std::size_t begin = 0;
        std::size_t count = 0;
    };
    // Which of the matching items the command asks for: by "page_index" (from 1) with
    // "limit", "page_size" or "size" items a page, otherwise "size" items from "offset".
    Window window() const;
};

}  // namespace qan_backend
