// Offline packages from qan-backend: only a signed archive with the right digest from a trusted
// host replaces the pages, in one swap; every failure keeps the old pages.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "KestromBase/QANFile.h"
#include "KestromWebView/QANOfflinePkgManager.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "WebTestSupport.h"
#include "test_bundle_zip.h"
#include "update_test_support.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    bool success = false;
    QANError error;
};

// The update's outcome; a failed Outcome with code 0 when it never completes.
Outcome update(const OfflinePkgInfo& info) {
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto future = promise->get_future();
    QANOfflinePkgManager::updateOfflinePkg(info, [promise](bool ok, const QANError& error) {
        promise->set_value({ok, error});
    });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
        return {false, {"test", 0, "the update never completed"}};
    return future.get();
}

std::string md5Of(const std::string& bytes) {
    const fs::path file = webTestRoot() / "md5.tmp";
    std::ofstream(file, std::ios::binary) << bytes;
    return *QANFile::getFileMD5AtPath(file.string());
}

class OfflinePkg : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        trustLoopback(server_.hostPort());
        folder_ = emptyOfflineFolder();
        std::ofstream(folder_ / "errorPage.html") << "old";
        std::ofstream(folder_ / ".keep") << "hidden";
        package_ = offlinePackage();
        ASSERT_TRUE(package_.is_object()) << "the build made no offline-package.json";
        zip_ = readFile((backendWebData() / "offline.zip").string());
        signature_ = readFile((backendWebData() / "offline.zip.sig").string());
    }
    void TearDown() override {
        fs::remove_all(folder_);
        resetWebSettings();
    }

    void useKey(const std::string& publicKey) {
        QANWebViewSettings settings = QANWebViewSettings::current();
        settings.packagePublicKey = publicKey;
        QANWebViewSettings::install(settings);
    }
    std::string errorPage() const { return readFile((folder_ / "errorPage.html").string()); }
    bool leftScratch() const {
        for (const auto& entry : fs::directory_iterator(folder_.parent_path()))
            if (entry.path().filename().string().starts_with(".webOfflineFiles.update"))
                return true;
        return false;
    }

    WebTestServer server_;
    fs::path folder_;
    nlohmann::json package_;
    std::string zip_;
    std::string signature_;
};

TEST_F(OfflinePkg, TheSignedPackageReplacesThePagesAndKeepsHiddenFiles) {
    useKey(package_["publicKey"]);
    const QUrl url = server_.putFile("offline.zip", zip_);
    ASSERT_FALSE(server_.putFile("offline.zip.sig", signature_).isEmpty());
    std::string upper = package_["md5"];
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    const Outcome outcome = update({"1.0.0", upper, url.toString().toStdString()});
    ASSERT_TRUE(outcome.success) << describe(outcome.error);
    EXPECT_NE(errorPage().find("网络连接异常"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / "offlineDetail.html"));
    EXPECT_TRUE(fs::exists(folder_ / "lib/qan-jsbridge-latest.js"));
    EXPECT_EQ(readFile((folder_ / ".keep").string()), "hidden");
    EXPECT_FALSE(leftScratch());
}

TEST_F(OfflinePkg, EveryFailureKeepsTheOldPages) {
    const KeyPair testKey;
    const std::string slip = [&] {
        const fs::path file = webTestRoot() / "slip.zip";
        writeZip(file.string(), {{"errorPage.html", "new"}, {"../escaped.html", "out"}});
        return readFile(file.string());
    }();
    struct Case {
        const char* name;
        std::string bytes;
        std::optional<std::string> signature;  // none: no .sig is served
        std::string key;
        std::string md5;  // empty: the bytes' own
        bool otherHost = false;
        int64_t code;
    };
    const std::vector<Case> cases = {
        {"unsigned.zip", zip_, std::nullopt, package_["publicKey"], "", false, -5},
        {"badsig.zip", zip_, testKey.sign("other bytes"), testKey.publicKey(), "", false, -5},
        {"wrongkey.zip", zip_, signature_, testKey.publicKey(), "", false, -5},
        {"nokey.zip", zip_, signature_, "", "", false, -5},
        {"badmd5.zip", zip_, signature_, package_["publicKey"], std::string(32, '0'), false, -6},
        {"slip.zip", slip, testKey.sign(slip), testKey.publicKey(), "", false, -7},
        {"host.zip", zip_, signature_, package_["publicKey"], "", true, -2},
    };
    for (const auto& c : cases) {
        useKey(c.key);
        const QUrl url = server_.putFile(c.name, c.bytes);
        if (c.signature) server_.putFile(std::string(c.name) + ".sig", *c.signature);
        const std::string md5 = c.md5.empty() ? md5Of(c.bytes) : c.md5;
        const QUrl from =
            c.otherHost ? server_.otherOriginUrl("/files/" + std::string(c.name)) : url;
        const Outcome outcome = update({"2.0.0", md5, from.toString().toStdString()});
        EXPECT_FALSE(outcome.success) << c.name;
        EXPECT_EQ(outcome.error.domain, QANOfflinePkgManager::kErrorDomain) << c.name;
        EXPECT_EQ(outcome.error.code, c.code) << c.name << ": " << describe(outcome.error);
        EXPECT_EQ(errorPage(), "old") << c.name;
        EXPECT_FALSE(fs::exists(folder_.parent_path() / "escaped.html")) << c.name;
        EXPECT_FALSE(leftScratch()) << c.name;
    }
    EXPECT_FALSE(update({"3.0.0", "x", ""}).success);
    EXPECT_EQ(update({"3.0.0", "x", ""}).error.code, -2);
}

TEST_F(OfflinePkg, OneUpdateRunsAtATime) {
    useKey(package_["publicKey"]);
    const QUrl url = server_.putFile("offline.zip", zip_);
    server_.putFile("offline.zip.sig", signature_);
    const OfflinePkgInfo info{"1.0.0", package_["md5"], url.toString().toStdString()};
    auto first = std::make_shared<std::promise<Outcome>>();
    QANOfflinePkgManager::updateOfflinePkg(info, [first](bool ok, const QANError& error) {
        first->set_value({ok, error});
    });
    const Outcome second = update(info);  // refused at once while the first runs
    EXPECT_FALSE(second.success);
    EXPECT_EQ(second.error.code, -8);
    auto future = first->get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_TRUE(future.get().success);
    EXPECT_TRUE(update(info).success);  // and the next one runs once the first is done
}

TEST_F(OfflinePkg, PagesAreLookedUpByPlainNames) {
    std::ofstream(folder_ / "offlineDetail.html") << "detail";
    EXPECT_EQ(
        QANOfflinePkgManager::getStaticOfflineFilePathForURLPath("/app/detail"),
        QUrl::fromLocalFile(QString::fromStdString((folder_ / "offlineDetail.html").string())));
    EXPECT_FALSE(QANOfflinePkgManager::getStaticOfflineFilePathForURLPath("/"));
    EXPECT_FALSE(QANOfflinePkgManager::getStaticOfflineFilePathForURLPath("/mine"));
    for (const char* bad : {"", "..", "a/b", "../errorPage"})
        EXPECT_FALSE(QANOfflinePkgManager::getOfflineFilePath(bad)) << bad;
    EXPECT_TRUE(QANOfflinePkgManager::isInsideOfflineFolder(
        QUrl::fromLocalFile(QString::fromStdString((folder_ / "errorPage.html").string()))));
    EXPECT_FALSE(QANOfflinePkgManager::isInsideOfflineFolder(QUrl::fromLocalFile(
        QString::fromStdString((folder_ / ".." / "webOfflineFilesX" / "a.html").string()))));
    fs::create_symlink("/etc", folder_ / "out");
    EXPECT_FALSE(QANOfflinePkgManager::isInsideOfflineFolder(
        QUrl::fromLocalFile(QString::fromStdString((folder_ / "out" / "hosts").string()))));
}

}  // namespace
