#pragma once
// The two ways a record becomes text and back. Every record the library writes has the plain
// form: UTF-8 string values (\u escapes only for ASCII), integers that fit 64 bits, and an info
// object of strings. That form is written and read here directly, at a small part of the cost of
// building a JSON object; anything else (other value types, floating-point numbers, escapes of
// other characters, text that is not UTF-8 or not JSON) is left to the JSON library, which keeps
// deciding what such a text means and how it fails. Both ways give the same text and the same
// record for the plain form.
//
//   std::optional<std::string> text = piplet::record::writePlain(msg);   // never empty for UTF-8
//   if (auto read = piplet::record::readPlain(text)) use(read->msg);
//   else read = piplet::record::readWithJsonLibrary(text);              // logs its faults

#include <optional>
#include <string>
#include <string_view>

#include "QANSocketClient/QANSocketMsgData.h"

namespace piplet::record {

struct Read {
    QANSocketMsgData msg;
    bool hasTo = false;
    bool hasFrom = false;
};

// The text nlohmann::json::dump() gives for the record; empty when a string is not UTF-8.
std::optional<std::string> writePlain(const QANSocketMsgData& msg);
// The record of a text in the plain form; empty for any other text, valid or not.
std::optional<Read> readPlain(std::string_view text);

// The general forms through the JSON library, beside the record's own code in
// QANSocketMsgData.cpp; a fault is logged.
std::optional<std::string> writeWithJsonLibrary(const QANSocketMsgData& msg);
std::optional<Read> readWithJsonLibrary(std::string_view text);

}  // namespace piplet::record
