#pragma once
// The address of the user-feedback questionnaire, with this device's identifier as "guid".
//
//   if (auto url = QANFeedbackURLBuilder::feedbackURL()) openInBrowser(*url);
//
// The base comes from remote configuration ("key_feedback_url") with a built-in default. The
// identifier is percent-encoded, and joined with "&" when the base already has a query.

#include <functional>
#include <optional>
#include <string>

class QANFeedbackURLBuilder {
  public:
    struct Sources {
        // Remote configuration text of a key, or the default when not set up or missing.
        std::function<std::optional<std::string>(const std::string& key,
                                                 const std::optional<std::string>& fallback)>
            configString;
        std::function<std::string()> sentu36;
    };

    static constexpr const char* kConfigKey = "key_feedback_url";
    static constexpr const char* kDefaultPath = "/s2/26358087/3b57/";

    // The built-in questionnaire address on the configured host.
    static std::string defaultBaseURL();
    // Nothing when the built text is not a valid absolute URL.
    static std::optional<std::string> feedbackURL();
    static std::optional<std::string> feedbackURL(const Sources& sources);
};
