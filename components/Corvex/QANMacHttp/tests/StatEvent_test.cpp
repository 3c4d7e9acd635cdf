// The statistics event's fields, its log text and the object that is sent.

#include "StatEvent.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "JsonText.h"

namespace {

using Fields = std::vector<std::pair<std::string, nlohmann::json>>;

// What the event must equal: the fields assigned, in order, into one JSON object.
nlohmann::json assigned(const Fields& fields) {
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [key, value] : fields) object[key] = value;
    return object;
}

TEST(QANMacHttpStatEvent, WritesTheTextOfTheObjectItStandsFor) {
    struct Case {
        const char* name;
        Fields fields;
    };
    const Case cases[] = {
        {"empty", {}},
        {"scalars in key order",
         {{"m_timeout", 30000},
          {"m_err_code", -10005},
          {"m_reuse_conn", true},
          {"m_use_proxy", false},
          {"m_total_recv_bytes", uint64_t{18446744073709551615ULL}},
          {"m_cost_time", 12.0},
          {"m_cost_time_frac", 0.1 + 0.2},
          {"m_nothing", nullptr}}},
        {"a later value of a key wins",
         {{"m_err_code", 0}, {"m_api", "a"}, {"m_err_code", "overridden"}, {"m_api", 5}}},
        {"escapes",
         {{"m_err_msg", "quote \" backslash \\ tab \t newline \n cr \r bs \b ff \f"},
          {"m_ctrl", std::string("nul\x01\x1f\x7f", 6)},
          {"m_slash", "a/b"}}},
        {"unicode and malformed bytes",
         {{"m_err_msg", "\xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80"},
          {"m_bad", std::string("ok\xC3\x28 tail")},
          {std::string("k\xFF"), 1}}},
        {"nested values",
         {{"m_biz_extra", {{"z", 1}, {"a", {1, 2.5, "x"}}}},
          {"m_list", nlohmann::json::array({true, nullptr})}}},
        {"keys compared as bytes",
         {{"m_b", 1}, {"M_a", 2}, {"m_a", 3}, {"\xC3\xA9", 4}, {"m_", 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qanmac_http::StatEvent event;
        for (const auto& [key, value] : c.fields) event.set(key, value);
        const nlohmann::json expected = assigned(c.fields);
        EXPECT_EQ(event.toJson(), expected);
        EXPECT_EQ(event.text(), qanmac_http::lenientJson(expected));
    }
}

}  // namespace
