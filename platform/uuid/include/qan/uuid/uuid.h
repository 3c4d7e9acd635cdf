#pragma once
// Random identifiers for requests and sessions.
//
//   message["request_id"] = qan::uuid::randomUpperCase();  // "3F2A…-…", 36 characters

#include <string>

namespace qan::uuid {

// A random version-4 UUID in upper-case hex, as the platform's UUID strings are written.
std::string randomUpperCase();

}  // namespace qan::uuid
