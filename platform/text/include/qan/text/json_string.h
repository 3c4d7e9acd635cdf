#pragma once
// A string as a JSON text, written byte for byte as nlohmann::json::dump() writes it (the form
// the IPC records and the statistics events have always had): quoted; \" \\ \b \f \n \r \t; other
// control characters as \u00xx in lower case; everything else, non-ASCII characters included,
// unchanged.
//
//   std::string out = "{\"k\":";
//   if (!qan::text::appendJsonString(out, value)) return std::nullopt;   // not UTF-8
//   out += '}';

#include <string>
#include <string_view>

namespace qan::text {

// Appends the quoted text and returns true, or returns false when the text is not UTF-8
// (`out` is then left part-written).
bool appendJsonString(std::string& out, std::string_view text);

}  // namespace qan::text
