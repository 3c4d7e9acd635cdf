#include "RedirectPolicy.h"

#include <gtest/gtest.h>

namespace qanmac_http {
namespace {

TEST(RedirectPolicy, NeverDowngradesAndKeepsCredentialsOnTheirOrigin) {
    struct Case {
        const char* from;
        const char* to;
        bool plainFollows;  // a request without credentials
        bool credentialedFollows;
    };
    const Case cases[] = {
        {"https://api.example/v3/a", "https://api.example/v3/b", true, true},
        {"https://api.example/v3/a", "https://API.example:443/v3/b", true, true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true, true},
        {"https://api.example/a", "http://api.example/a", false, false},
        {"https://api.example/a", "http://other.example/a", false, false},
        {"http://api.example/a", "https://api.example/a", true, false},
        {"https://api.example/a", "https://other.example/a", true, false},
        {"https://api.example/a", "https://api.example:8443/a", true, false},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", true, false},
        {"https://api.example/a", "ftp://api.example/a", false, false},
        {"https://api.example/a", "file:///etc/passwd", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mayFollowRedirect(c.from, c.to, false), c.plainFollows) << c.from << " " << c.to;
        EXPECT_EQ(mayFollowRedirect(c.from, c.to, true), c.credentialedFollows)
            << c.from << " " << c.to;
    }
}

TEST(RedirectPolicy, CredentialsAreTheBackendsAccessFieldsAndHttpAuthentication) {
    struct Case {
        QANMacHttpHeaders headers;
        bool credentialed;
    };
    const Case cases[] = {
        {{{"Ual-Access-Access-Token", "t"}}, true},
        {{{"ual-access-signature", "s"}}, true},
        {{{"Content-Type", "a/b"}, {"Authorization", "Bearer t"}}, true},
        {{{"proxy-authorization", "Basic x"}}, true},
        {{{"Cookie", "a=b"}}, true},
        {{{"Content-Type", "a/b"}, {"User-Agent", "u"}, {"X-Ual-Access", "x"}}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(carriesCredentials(c.headers), c.credentialed) << c.headers.describe();
    }
}

}  // namespace
}  // namespace qanmac_http
