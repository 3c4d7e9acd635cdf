#pragma once
// String helpers for byte and wide texts.
//
//   std::string name = "  Log_2024.xlog \n";
//   strutil::Trim(name);                        // "Log_2024.xlog"
//   if (strutil::EndsWith(name, ".xlog")) ...
//
//   std::vector<std::string> parts;
//   strutil::SplitToken("a,,b", ",", parts);    // {"a", "b"}

#include <stddef.h>
#include <stdint.h>
#include <string>
#include <vector>

namespace strutil {

// Letters, digits and "*-._" stay, a space becomes "+", every other byte "%XX".
std::string& URLEncode(const std::string& text, std::string& out);

// The space class of the C library: space, tab, line feed, vertical tab, form feed, return.
std::string& TrimLeft(std::string& text);
std::string& TrimRight(std::string& text);
std::string& Trim(std::string& text);
std::wstring& TrimLeft(std::wstring& text);
std::wstring& TrimRight(std::wstring& text);
std::wstring& Trim(std::wstring& text);

std::string& ToLower(std::string& text);
std::string& ToUpper(std::string& text);
std::wstring& ToLower(std::wstring& text);
std::wstring& ToUpper(std::wstring& text);

// True when the pattern is empty or the text begins (ends) with it.
bool StartsWith(const std::string& text, const std::string& prefix);
bool EndsWith(const std::string& text, const std::string& suffix);
bool StartsWith(const std::wstring& text, const std::wstring& prefix);
bool EndsWith(const std::wstring& text, const std::wstring& suffix);

// Walks the tokens of a text; empty tokens never arise.
template <typename T>
class Tokenizer {
  public:
    explicit Tokenizer(const T& text) : text_(text) {}

    // The next run of characters that are not delimiters; an empty delimiter set makes the
    // rest of the text one token.
    bool NextToken(const T& delimiters) {
        const size_t begin = text_.find_first_not_of(delimiters, offset_);
        if (begin == T::npos) {
            offset_ = text_.size();
            return false;
        }
        const size_t end = text_.find_first_of(delimiters, begin);
        offset_ = end == T::npos ? text_.size() : end;
        token_ = text_.substr(begin, offset_ - begin);
        return true;
    }

    const T& GetToken() const { return token_; }

  private:
    T text_;
    size_t offset_ = 0;
    T token_;
};

template <typename T>
std::vector<T>& SplitToken(const T& text, const T& delimiters, std::vector<T>& list) {
    Tokenizer<T> tokenizer(text);
    while (tokenizer.NextToken(delimiters)) list.push_back(tokenizer.GetToken());
    return list;
}

inline std::vector<std::string>& SplitToken(const std::string& text, const std::string& delimiters,
                                            std::vector<std::string>& list) {
    return SplitToken<std::string>(text, delimiters, list);
}

// Two lower-case hexadecimal digits per byte.
std::string Hex2Str(const char* bytes, size_t count);
// Decodes length / 2 bytes (at most 1024 characters are accepted; more give the empty text and
// a Fatal record). A pair that is not hexadecimal gives the value of its hexadecimal beginning.
std::string Str2Hex(const char* hex, size_t length);

// A copy of text with every from replaced by to.
std::string ReplaceChar(const char* text, char from, char to);

// The part after the last path separator, by the rule of ExtractFileName.
std::string GetFileNameFromPath(const char* path);

// The first index at or after from where pattern occurs, ignoring case; -1 when it does not.
int64_t ci_find_substr(const std::string& text, const std::string& pattern, size_t from = 0);

std::string MD5DigestToBase16(const uint8_t digest[16]);
std::string DigestToBase16(const uint8_t* digest, size_t count);

}  // namespace strutil
