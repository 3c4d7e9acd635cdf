#pragma once
// Cuts a server-sent-events byte stream into lines, whatever the chunks it arrives in.
//
//   SseLineSplitter splitter;
//   for (const auto& line : splitter.feed(chunk)) use(line);   // complete lines only
//   if (auto last = splitter.finish()) use(*last);            // at a clean end of stream
//
// A line ends at "\n", "\r\n" or a lone "\r"; the end marker is not part of the line. A line
// cut across two chunks (also between "\r" and "\n", or inside a UTF-8 sequence) comes out
// once, joined. Lines that are not valid UTF-8 are dropped and counted.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SseLineSplitter {
  public:
    std::vector<std::string> feed(std::string_view chunk);
    // The unterminated rest, when not empty and valid UTF-8; the splitter is empty afterwards.
    std::optional<std::string> finish();

    size_t droppedLines() const { return dropped_; }

    // The text after "data:" of a data line, when that text is not empty.
    static std::optional<std::string> dataOf(std::string_view line);

  private:
    void complete(std::vector<std::string>& lines);

    std::string pending_;
    bool afterCarriageReturn_ = false;  // a "\n" next belongs to the line just ended
    size_t dropped_ = 0;
};

// Whether `text` is well-formed UTF-8.
bool isValidUtf8(std::string_view text);
