#include "Ferrant/core/FRQueryString.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using namespace ferrant;

TEST(FRQueryString, QueryTexts) {
    const std::vector<std::pair<json, std::string>> cases = {
        {json{{"b", 1}, {"a", {{"y", {1, 2}}, {"x", nullptr}}}},
         "a%5Bx%5D&a%5By%5D%5B%5D=1&a%5By%5D%5B%5D=2&b=1"},
        {json{{"k", "v w"}}, "k=v%20w"},
        {json{{"B", 1}, {"a", 2}}, "B=1&a=2"},
        {json{{"on", true}, {"off", false}, {"pi", 1.5}}, "off=0&on=1&pi=1.5"},
        {json{{"t", "a-b._~/?c"}}, "t=a-b._~/?c"},
        {json{{"t", ":#[]@!$&'()*+,;="}}, "t=%3A%23%5B%5D%40%21%24%26%27%28%29%2A%2B%2C%3B%3D"},
        {json{{"名", "😀"}}, "%E5%90%8D=%F0%9F%98%80"},
        {json::object(), ""},
        {json(nullptr), ""},
    };
    for (const auto& [parameters, query] : cases) {
        EXPECT_EQ(frQueryStringFromParameters(parameters), query) << parameters.dump();
    }
}

TEST(FRQueryString, ParametersJoinTheUrlsOwnQuery) {
    const json parameters = {{"k", "v w"}};
    EXPECT_EQ(frURLWithParameters("http://h/p?x=1", parameters), "http://h/p?x=1&k=v%20w");
    EXPECT_EQ(frURLWithParameters("http://h/p", parameters), "http://h/p?k=v%20w");
    EXPECT_EQ(frURLWithParameters("http://h/p", json::object()), "http://h/p");
    EXPECT_EQ(frURLWithParameters("http://h/p", nullptr), "http://h/p");
}

}  // namespace
