#pragma once
// printf formatting with the object directive `%@`, which reads a `const char*` argument
// ("(null)" for a null pointer). `%n` is refused: a log format never stores through its
// arguments.
//
//   va_list args; ...
//   auto text = ghos::formatMessage("%@ has %d items", args);
//   if (!text) report(text.error());

#include <cstdarg>
#include <string>
#include <variant>

namespace ghos {

struct FormatFailure {
    std::string name;
    std::string reason;
};

// The formatted text, or why the arguments could not be formatted.
std::variant<std::string, FormatFailure> formatMessage(const char* format, va_list args);

}  // namespace ghos
