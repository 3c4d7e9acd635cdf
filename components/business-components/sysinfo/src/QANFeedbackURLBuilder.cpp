#include "KestromSysInfo/QANFeedbackURLBuilder.h"

#include <memory>

#include <curl/curl.h>

#include "KestromBase/PercentEncoding.h"
#include "QANMacLoderoConfig/QANMacLoderoConfig.h"
#include "QANMacSentu/QANMacSentu.h"

#ifndef QAN_FEEDBACK_HOST
#define QAN_FEEDBACK_HOST "survey.velmora.com"
#endif

namespace {

bool isValidAbsoluteURL(const std::string& text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url) return false;
    return curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) == CURLUE_OK;
}

}  // namespace

std::string QANFeedbackURLBuilder::defaultBaseURL() {
    return std::string("https://") + QAN_FEEDBACK_HOST + kDefaultPath;
}

std::optional<std::string> QANFeedbackURLBuilder::feedbackURL() {
    Sources sources;
    sources.configString = [](const std::string& key, const std::optional<std::string>& fallback) {
        return QANMacLoderoConfig::sharedInstance().stringValueWithKey(key, fallback);
    };
    sources.sentu36 = [] { return QANMacSentu::sharedInstance().getSentu36(); };
    return feedbackURL(sources);
}

std::optional<std::string> QANFeedbackURLBuilder::feedbackURL(const Sources& sources) {
    std::string base = defaultBaseURL();
    if (sources.configString) base = sources.configString(kConfigKey, base).value_or(base);
    std::string guid = sources.sentu36 ? sources.sentu36() : std::string();

    // The parameter belongs to the query, in front of any fragment, and a second "?" would
    // make it part of the first query's last value.
    std::string fragment;
    if (auto hash = base.find('#'); hash != std::string::npos) {
        fragment = base.substr(hash);
        base.erase(hash);
    }
    std::string joiner = base.find('?') == std::string::npos ? "?" : "&";
    std::string text = base + joiner + "guid=" + kestrom::percentEncoded(guid) + fragment;
    if (!isValidAbsoluteURL(text)) return std::nullopt;
    return text;
}
