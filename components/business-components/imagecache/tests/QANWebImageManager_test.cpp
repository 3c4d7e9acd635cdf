// Loading images from a loopback server: network, then disk, then memory; one download for
// loads that overlap; failed addresses remembered unless the load asks to retry them.

#include "KestromImageCache/QANWebImageManager.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "CorvexTesting/FakeBackend.h"
#include "QANMacHttp/QANMacHttp.h"
#include "QANMacLog/QANMacLog.h"
#include "qan/dispatch/main_loop.h"
#include "qan/testsupport/eventually.h"
#include "qan/testsupport/test_root.h"

namespace {

using corvex::testing::FakeBackend;
using corvex::testing::FakeHttpReply;

struct Result {
    int calls = 0;
    QImage image;
    std::optional<QANError> error;
    QANWebImageManager::CacheType from = QANWebImageManager::kNone;
};

std::string pngOf(const QImage& image);

std::string pngOf(QColor color, int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    return pngOf(image);
}

std::string pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class QANWebImageManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The HTTP client logs through the default logger.
        QANMacLog::setupIsRelease(true, "imagecache-test", "", QANMacLogLevelWarn);
        server_.setReply("/red.png", {200, {{"Content-Type", "image/png"}}, pngOf(Qt::red, 8)});
        server_.setReply("/text", {200, {{"Content-Type", "text/plain"}}, "not an image"});
        server_.setReply("/gone.png", {404, {{"Content-Type", "text/plain"}}, "gone"});
        // Noise does not compress: several kilobytes, over the limit of 1 KiB.
        QImage noise(64, 64, QImage::Format_ARGB32);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x)
                noise.setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x * y) % 256));
        }
        server_.setReply("/big.png", {200, {{"Content-Type", "image/png"}}, pngOf(noise)});
        server_.setReply("/drop.png", {.dropConnection = true});
        http_ = std::make_unique<QANMacHttp>(QANMacHttpEnvironment::standalone());
        QANWebImageManager::Environment env;
        env.http = http_.get();
        env.diskFolder = root_.path() / "images";
        env.maxImageBytes = 1024;
        manager_ = std::make_unique<QANWebImageManager>(env);
    }
    void TearDown() override {
        manager_.reset();
        http_.reset();
        qan::dispatch::mainLoop().runUntilIdle();
    }

    std::string url(const std::string& path) const { return server_.baseUrl() + path; }

    std::shared_ptr<Result> load(const std::string& address, uint32_t options = 0) {
        auto result = std::make_shared<Result>();
        manager_->loadImage(address, options,
                            [result](const QImage& image, const std::optional<QANError>& error,
                                     QANWebImageManager::CacheType from, const std::string&) {
                                ++result->calls;
                                result->image = image;
                                result->error = error;
                                result->from = from;
                            });
        return result;
    }
    bool finished(const std::vector<std::shared_ptr<Result>>& results) {
        return qan::testsupport::eventually([&] {
            qan::dispatch::mainLoop().runUntilIdle();
            for (const auto& r : results) {
                if (r->calls == 0) return false;
            }
            return true;
        });
    }

    qan::testsupport::TestRoot root_;
    FakeBackend server_;
    std::unique_ptr<QANMacHttp> http_;
    std::unique_ptr<QANWebImageManager> manager_;
};

TEST_F(QANWebImageManagerTest, ComesFromTheNetworkThenDiskThenMemory) {
    auto first = load(url("/red.png"));
    auto joined = load(url("/red.png"));
    ASSERT_TRUE(finished({first, joined}));
    EXPECT_FALSE(first->error);
    EXPECT_EQ(first->from, QANWebImageManager::kNone);
    EXPECT_EQ(first->image.size(), QSize(8, 8));
    EXPECT_EQ(first->image.pixelColor(3, 3), QColor(Qt::red));
    EXPECT_EQ(joined->from, QANWebImageManager::kNone);
    EXPECT_EQ(server_.requestCount(), 1u) << "overlapping loads share one download";

    auto remembered = load(url("/red.png"));
    ASSERT_TRUE(finished({remembered}));
    EXPECT_EQ(remembered->from, QANWebImageManager::kMemory);

    manager_->memoryCache().removeAll();
    auto fromDisk = load(url("/red.png"));
    ASSERT_TRUE(finished({fromDisk}));
    EXPECT_EQ(fromDisk->from, QANWebImageManager::kDisk);
    EXPECT_EQ(fromDisk->image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(server_.requestCount(), 1u);
    for (const auto& r : {first, joined, remembered, fromDisk}) EXPECT_EQ(r->calls, 1);
}

TEST_F(QANWebImageManagerTest, FailuresAreRememberedUnlessTheyMayPassNextTime) {
    struct Case {
        const char* path;
        std::string domain;
        bool remembered;
    };
    const Case cases[] = {
        {"/gone.png", QANMacHttpErrorDomainResponse, true},
        {"/text", QANWebImageManager::kErrorDomain, true},
        {"/big.png", QANMacHttpErrorDomainTransport, true},
        {"/drop.png", QANMacHttpErrorDomainTransport, false},
    };
    for (const auto& c : cases) {
        auto failed = load(url(c.path));
        ASSERT_TRUE(finished({failed})) << c.path;
        ASSERT_TRUE(failed->error) << c.path;
        EXPECT_EQ(failed->error->domain, c.domain) << c.path << ": " << describe(*failed->error);
        EXPECT_EQ(manager_->isFailedURL(url(c.path)), c.remembered) << c.path;
    }
    const size_t asked = server_.requestCount();
    auto again = load(url("/gone.png"));
    ASSERT_TRUE(finished({again}));
    EXPECT_EQ(again->error->code, QANWebImageManager::kErrorFailedBefore);
    EXPECT_EQ(server_.requestCount(), asked) << "a remembered failure is not asked again";

    server_.setReply("/gone.png", {200, {{"Content-Type", "image/png"}}, pngOf(Qt::green, 4)});
    auto retried = load(url("/gone.png"), QANWebImageManager::kRetryFailed);
    ASSERT_TRUE(finished({retried}));
    EXPECT_FALSE(retried->error);
    EXPECT_FALSE(manager_->isFailedURL(url("/gone.png")));
}

TEST_F(QANWebImageManagerTest, RefusesAddressesThatAreNotWebAddressesAndRefetchesBadFiles) {
    for (const char* address : {"", "file:///etc/passwd", "ftp://127.0.0.1/x.png"}) {
        auto refused = load(address);
        ASSERT_TRUE(finished({refused}));
        ASSERT_TRUE(refused->error);
        EXPECT_EQ(refused->error->code, QANWebImageManager::kErrorBadAddress) << address;
    }
    EXPECT_EQ(server_.requestCount(), 0u);

    // A disk file that is no image any more is fetched again.
    ASSERT_TRUE(manager_->diskCache().storeData("garbage", url("/red.png")));
    auto loaded = load(url("/red.png"));
    ASSERT_TRUE(finished({loaded}));
    EXPECT_FALSE(loaded->error);
    EXPECT_EQ(loaded->from, QANWebImageManager::kNone);
    EXPECT_EQ(manager_->diskCache().dataForKey(url("/red.png")), pngOf(Qt::red, 8));
}

TEST(QANWebImageManagerShared, IsConfiguredOnlyBeforeItsFirstUse) {
    QANWebImageManager::shared();
    EXPECT_FALSE(QANWebImageManager::configureShared({}))
        << "the shared manager is made once, with what was configured before";
}

}  // namespace
