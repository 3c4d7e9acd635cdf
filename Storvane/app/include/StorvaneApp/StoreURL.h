#pragma once
// One URL as the store's routes read it: scheme, host, path and query, kept as written, with
// the percent-decoded views the routes need.
//
//   std::optional<StoreURL> url = StoreURL::parse("qan://main/detail?package_name=a%2Bb&t0=1");
//   url->host;                                   // "main"
//   url->pathComponents();                       // {"detail"}
//   url->lastQueryValue("package_name");         // "a+b" (percent-decoded, "+" kept)
//   std::string file = StoreURL::fileURLForPath("/home/u/My Game.apk");   //
//   "file:///home/u/My%20Game.apk"
//
// Parsing never throws; text that is not "<scheme>:<rest>" is refused. Schemes compare in
// lower case; hosts are kept as written.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct StoreURL {
    std::string text;                  // the whole URL as given
    std::string scheme;                // lower-cased
    std::string host;                  // as written, empty when the URL has no authority
    std::string path;                  // as written (still percent-encoded)
    std::optional<std::string> query;  // without "?", as written

    [[nodiscard]] static std::optional<StoreURL> parse(std::string_view text);

    // The query items in order; a name without "=" has no value. Names and values are left
    // percent-encoded.
    std::vector<std::pair<std::string, std::optional<std::string>>> rawQueryItems() const;
    // The percent-decoded value of the last item named exactly `name`; none when there is no
    // such item or it has no value. "+" stays "+".
    std::optional<std::string> lastQueryValue(std::string_view name) const;
    // The value of the first item named exactly `name`, decoded the same way.
    std::optional<std::string> firstQueryValue(std::string_view name) const;
    // The non-empty path components, percent-decoded (a component that does not decode stays
    // as written).
    std::vector<std::string> pathComponents() const;
    // The decoded path of a "file" URL; empty for other schemes or an undecodable path.
    std::string filePath() const;

    // "file://" + the absolute path, percent-encoded.
    static std::string fileURLForPath(const std::string& absolutePath);
};

// Percent-decoding of URL text: none when a "%" is not followed by two hex digits or the
// result is not UTF-8.
std::optional<std::string> percentDecoded(std::string_view text);

// Query-component encoding of the store's URL builders: letters, digits and "-._~/:@!$'()*,;?"
// stay, every other byte becomes "%XX", so "+", "&", "=" and "#" survive a round trip.
std::string percentEncodedQueryComponent(std::string_view text);
