#pragma once
// The token-exchange request the facade sends through its proxy, and how it reads the answer.
//
//   body:   {"platform": 1, "token": <token>, "use_q16": false}
//   answer: {"code": 0, "q16": <16-character id or "">, "q36": <36-character id>}

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace qan::sentu {

nlohmann::json tokenExchangeBody(const std::string& token);

// "<empty>" for an empty token, otherwise a mask that holds none of its characters.
std::string maskedToken(const std::string& token);

struct TokenExchangeAnswer {
    int64_t code = -1;
    std::string q16;
    std::string q36;
    // An identifier was present but is no identifier (see acceptableIdentifier).
    bool malformed = false;

    bool accepted() const { return code == 0 && !q36.empty() && !malformed; }
};

// A response that is not an object counts as an empty one; "code" without an integer value
// counts as -1.
TokenExchangeAnswer readTokenExchangeAnswer(const nlohmann::json& response);

// Identifiers end up in request headers and file names of every program: 1 to 128 printable
// ASCII characters without spaces.
bool acceptableIdentifier(const std::string& id);

}  // namespace qan::sentu
