// The qanlocal scheme serves files of white-listed folders only, checked after every link and
// ".." is resolved; local pages get the offline package's scripts.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "KestromWebView/QANLocalFileSchemeHandler.h"
#include "WebTestSupport.h"
#include "qan/paths/paths.h"

namespace {

namespace fs = std::filesystem;
using Refusal = QANLocalFileSchemeHandler::Refusal;

class LocalFileScheme : public testing::Test {
  protected:
    void SetUp() override {
        root_ = webTestRoot() / "local";
        fs::remove_all(root_);
        for (const char* folder : {"b/dir", "b/sub", "bc", "outside"})
            fs::create_directories(root_ / folder);
        for (const char* file :
             {"b/f.png", "b/sub/g.txt", "b/a b.png", "bc/x.png", "outside/o.png"})
            std::ofstream(root_ / file) << file;
        fs::create_symlink(root_ / "outside/o.png", root_ / "b/link.png");
        fs::create_symlink(root_ / "outside", root_ / "b/linkdir");
        handler().setAllowedPaths({(root_ / "b").string()});
    }
    void TearDown() override {
        handler().reloadAllowedPathsFromLodero();
        fs::remove_all(root_);
    }

    static QANLocalFileSchemeHandler& handler() {
        return QANLocalFileSchemeHandler::sharedHandler();
    }
    Refusal resolve(const std::string& url, std::string* path = nullptr) {
        std::string resolved;
        const Refusal refusal = handler().resolve(QUrl(QString::fromStdString(url)), &resolved);
        if (path) *path = resolved;
        return refusal;
    }
    std::string url(const std::string& relative) const {
        return "qanlocal://" + (root_ / relative).string();
    }

    fs::path root_;
};

TEST_F(LocalFileScheme, OnlyFilesInsideWhiteListedFoldersAreServed) {
    struct Case {
        std::string url;
        Refusal expected;
    };
    const std::vector<Case> cases = {
        {url("b/f.png"), Refusal::None},
        {url("b/sub/../sub/g.txt"), Refusal::None},
        {url("b/../b/f.png"), Refusal::None},
        {"qanlocal://" +
             QUrl::toPercentEncoding(QString::fromStdString((root_ / "b/a b.png").string()), "/")
                 .toStdString(),
         Refusal::None},
        {url("bc/x.png"), Refusal::NotAllowed},  // a sibling whose name begins the same
        {url("b/../outside/o.png"), Refusal::NotAllowed},
        {url("b/link.png"), Refusal::NotAllowed},  // a link out of the folder
        {url("b/linkdir/o.png"), Refusal::NotAllowed},
        {url("b/dir"), Refusal::NotFound},  // a folder
        {url("b"), Refusal::NotFound},      // the white-listed folder itself
        {url("b/missing.png"), Refusal::NotFound},
        {"https://example.com/b/f.png", Refusal::InvalidUrl},
    };
    for (const auto& c : cases) {
        std::string path;
        EXPECT_EQ(resolve(c.url, &path), c.expected) << c.url;
        if (c.expected == Refusal::None) EXPECT_TRUE(fs::is_regular_file(path)) << c.url;
    }
}

TEST_F(LocalFileScheme, AnEmptyWhiteListRefusesEverything) {
    handler().setAllowedPaths({});
    EXPECT_EQ(resolve(url("b/f.png")), Refusal::NotAllowed);
    handler().setAllowedPaths({"", "relative/folder"});
    EXPECT_TRUE(handler().allowedPaths().empty());
    EXPECT_EQ(resolve(url("b/f.png")), Refusal::NotAllowed);
}

TEST_F(LocalFileScheme, TheRelativeFormStartsInTheDataFolder) {
    const fs::path shared = qan::paths::applicationSupport("com.velmora.qanmac") / "qanShared";
    fs::create_directories(shared);
    std::ofstream(shared / "r.png") << "r";
    handler().reloadAllowedPathsFromLodero();  // the default folders
    std::string path;
    EXPECT_EQ(resolve("qanlocal://com.velmora.qanmac/qanShared/r.png", &path), Refusal::None);
    EXPECT_EQ(path, (fs::canonical(shared) / "r.png").string());
    EXPECT_EQ(resolve("qanlocal://com.velmora.qanmac/qanSharedX/r.png"), Refusal::NotAllowed);
    fs::remove_all(shared);
}

TEST_F(LocalFileScheme, OnlyTrustedPagesMayAsk) {
    trustLoopback("127.0.0.1:8123");
    EXPECT_TRUE(QANLocalFileSchemeHandler::isTrustedInitiator(QUrl("http://127.0.0.1:8123")));
    EXPECT_TRUE(QANLocalFileSchemeHandler::isTrustedInitiator(QUrl("file:///")));
    EXPECT_FALSE(QANLocalFileSchemeHandler::isTrustedInitiator(QUrl("http://127.0.0.1:8124")));
    EXPECT_FALSE(QANLocalFileSchemeHandler::isTrustedInitiator(QUrl("http://localhost:8123")));
    EXPECT_FALSE(QANLocalFileSchemeHandler::isTrustedInitiator(QUrl()));
    EXPECT_FALSE(QANLocalFileSchemeHandler::isTrustedInitiator(QUrl("qanlocal:///x")));
    resetWebSettings();
}

TEST_F(LocalFileScheme, UrlsForPathsAndTypes) {
    using H = QANLocalFileSchemeHandler;
    EXPECT_EQ(H::urlStringFromLocalPath("/data/a b.png"), "qanlocal:///data/a%20b.png");
    EXPECT_FALSE(H::urlStringFromLocalPath(""));
    EXPECT_EQ(H::urlStringFromPath("  https://x.com/a?b=1 \n"), "https://x.com/a?b=1");
    EXPECT_EQ(H::urlStringFromPath("data:image/png;base64,AA"), "data:image/png;base64,AA");
    EXPECT_EQ(H::urlStringFromPath("~/My Pics/a.png"),
              "qanlocal://" + (qan::paths::home() / "My%20Pics/a.png").string());
    EXPECT_EQ(H::urlStringFromPath("file:///tmp/x%20y.txt"), "qanlocal:///tmp/x%20y.txt");
    EXPECT_EQ(H::urlStringFromPath("no such thing"), "no such thing");
    EXPECT_FALSE(H::urlStringFromPath(" \t"));
    EXPECT_EQ(H::mimeTypeForPath("/a/B.PNG"), "image/png");
    EXPECT_EQ(H::mimeTypeForPath("/a/page.html"), "text/html;charset=utf-8");
    EXPECT_EQ(H::mimeTypeForPath("/a/noext"), "application/octet-stream");
}

TEST_F(LocalFileScheme, LocalPagesGetTheOfflineScripts) {
    using H = QANLocalFileSchemeHandler;
    const fs::path folder = emptyOfflineFolder();
    EXPECT_EQ(H::injectOfflineJSFiles("<html><head></head></html>"), "<html><head></head></html>");
    fs::create_directories(folder / "lib");
    std::ofstream(folder / "lib/qan-jsbridge-latest.js") << "B()";
    std::ofstream(folder / "lib/universal-report-latest.js") << "R()";
    const std::string block = "<script>B()</script>\n<script>R()</script>\n";
    EXPECT_EQ(H::injectOfflineJSFiles("<html><HEAD><title>t</title></head></html>"),
              "<html><HEAD>\n" + block + "<title>t</title></head></html>");
    EXPECT_EQ(H::injectOfflineJSFiles("<HTML lang=\"zh\"><body></body></HTML>"),
              "<HTML lang=\"zh\">\n<head>" + block + "</head>\n<body></body></HTML>");
    EXPECT_EQ(H::injectOfflineJSFiles("<html lang=\"zh\""), "<html lang=\"zh\"");
    EXPECT_EQ(H::injectOfflineJSFiles("<p>x</p>"), block + "<p>x</p>");
    EXPECT_EQ(H::injectOfflineJSFiles(""), "");
    fs::remove_all(folder);
}

}  // namespace
