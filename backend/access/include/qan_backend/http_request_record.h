#pragma once
// One HTTP request as a backend sees it: method, target, header fields in the order they came
// and the body. The backend stand-in and the test fakes of the backend record requests in this
// form and run the access checks on it.
//
//   qan_backend::HttpRequestRecord request{.method = "POST", .target = "/v2/api?scene=home"};
//   request.path();                 // "/v2/api"
//   request.query("scene");         // "home"
//   request.header("content-type"); // the first field of that name, any case

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qan_backend {

using HeaderFields = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestRecord {
    std::string method;  // "GET", "POST", ...
    std::string target;  // path and query, as sent
    HeaderFields headers;
    std::string body;

    // The path without the query.
    std::string path() const;
    // The value of a query parameter (not decoded); none when absent.
    std::optional<std::string> query(const std::string& name) const;
    // The first field of that name (case-insensitive); none when absent.
    std::optional<std::string> header(const std::string& name) const;
    // The names in the order they came.
    std::vector<std::string> headerNames() const;
};

// Header names compare without regard to case.
bool sameHeaderName(const std::string& a, const std::string& b);

}  // namespace qan_backend
