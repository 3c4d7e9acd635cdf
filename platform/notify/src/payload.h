#pragma once
// What a distributed notification may carry, checked the same way when it is posted and when
// it arrives from another process.

#include <string>
#include <string_view>

namespace qan::notify::internal {

// Empty when the name is usable: not empty, valid UTF-8, no NUL.
std::string problemWithName(std::string_view name);

// Empty when the user information is "" or a JSON object text.
std::string problemWithUserInfo(std::string_view userInfo);

}  // namespace qan::notify::internal
