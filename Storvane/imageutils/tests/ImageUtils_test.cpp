// Banner covers, the image caches and the image operations: joining, cropping, tinting,
// rotating, SVG icons in one colour and QR codes read back with ZXing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <gtest/gtest.h>

#include "CorvexTesting/FakeBackend.h"
#include "StoreTestEnvironment.h"
#include "StorvaneImageUtils/ImageUtils.h"
#include "StorvaneImageUtils/QANImageUtils.h"
#include "qan/paths/paths.h"
#include "qan/testsupport/eventually.h"
#include "qan/ui/testing/harness.h"

namespace {

namespace fs = std::filesystem;
using storvane::testing::StoreTestEnvironment;

QImage filled(int width, int height, const QColor& color) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

std::string pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ImageUtilsTest : public ::testing::Test {
  protected:
    void TearDown() override { ImageUtils::clearMemoryCache(); }
    StoreTestEnvironment env_;
};

TEST_F(ImageUtilsTest, JoinsImagesSideBySideVerticallyCentred) {
    const QImage joined = ImageUtils::horizontalCombineImages(
        {filled(5, 10, Qt::red), filled(5, 30, Qt::green), filled(5, 20, Qt::blue)});
    ASSERT_EQ(joined.size(), QSize(15, 30));
    // The 10-high image stands 10 pixels above the bottom: rows 10 to 19.
    EXPECT_EQ(joined.pixelColor(2, 9), QColor(Qt::black));
    EXPECT_EQ(joined.pixelColor(2, 10), QColor(Qt::red));
    EXPECT_EQ(joined.pixelColor(2, 19), QColor(Qt::red));
    EXPECT_EQ(joined.pixelColor(2, 20), QColor(Qt::black));
    EXPECT_EQ(joined.pixelColor(7, 0), QColor(Qt::green));
    EXPECT_EQ(joined.pixelColor(12, 4), QColor(Qt::black));
    EXPECT_EQ(joined.pixelColor(12, 5), QColor(Qt::blue));
    EXPECT_TRUE(ImageUtils::horizontalCombineImages({}).isNull());
}

TEST_F(ImageUtilsTest, CutsTheBottomStripAndCachesIt) {
    QImage image = filled(10, 100, Qt::white);
    for (int y = 64; y < 100; ++y) {
        for (int x = 0; x < 10; ++x) image.setPixelColor(x, y, Qt::red);
    }
    const QImage strip = ImageUtils::cropBottomQuarterOfImage(image, "cover7");
    ASSERT_EQ(strip.size(), QSize(10, 36));
    EXPECT_EQ(strip.pixelColor(0, 0), QColor(Qt::red));
    // The cached strip answers, whatever image is given next.
    EXPECT_EQ(ImageUtils::cropBottomQuarterOfImage(filled(1, 1, Qt::blue), "cover7"), strip);
}

TEST_F(ImageUtilsTest, TheMemoryCacheKeepsAHundredAndNeverReplaces) {
    for (int i = 0; i < 100; ++i)
        ImageUtils::saveImageToCache(filled(1, 1, Qt::red), std::to_string(i));
    ImageUtils::saveImageToCache(filled(2, 2, Qt::red), "5");
    EXPECT_EQ(ImageUtils::loadImageFromCache("5")->size(), QSize(1, 1));
    ImageUtils::saveImageToCache(filled(1, 1, Qt::red), "100");
    EXPECT_FALSE(ImageUtils::loadImageFromCache("0")) << "the one stored first goes";
    EXPECT_TRUE(ImageUtils::loadImageFromCache("1"));
    EXPECT_TRUE(ImageUtils::loadImageFromCache("100"));
    EXPECT_TRUE(env_.logs.contains(2, "缓存已满，移除最旧的图片"));
}

TEST_F(ImageUtilsTest, TheDiskCacheTakesOnlyPlainFileNames) {
    for (const char* name :
         {"../escape.png", "a/b.png", "", "..", std::string("a\0b", 3).c_str()}) {
        EXPECT_FALSE(ImageUtils::saveImageToDiskCache(filled(2, 2, Qt::red), name)) << name;
        EXPECT_FALSE(ImageUtils::loadImageFromDiskCache(name)) << name;
    }
    EXPECT_FALSE(fs::exists(qan::paths::cacheHome() / "escape.png"));

    ASSERT_TRUE(ImageUtils::saveImageToDiskCache(filled(3, 2, Qt::green), "kept.png"));
    const fs::path file = qan::paths::caches("CombinedImages") / "kept.png";
    ASSERT_TRUE(qan::testsupport::eventually([&] { return fs::exists(file); }));
    ASSERT_TRUE(qan::testsupport::eventually(
        [&] { return env_.logs.contains(2, "图片保存成功: " + file.string()); }));
    const auto loaded = ImageUtils::loadImageFromDiskCache("kept.png");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->size(), QSize(3, 2));
    EXPECT_EQ(loaded->pixelColor(1, 1), QColor(Qt::green));
}

TEST_F(ImageUtilsTest, JoinsWebImagesOrSaysWhyNot) {
    corvex::testing::FakeBackend server;
    server.setReply("/a.png", {200, {{"Content-Type", "image/png"}}, pngOf(filled(4, 8, Qt::red))});
    server.setReply("/b.png",
                    {200, {{"Content-Type", "image/png"}}, pngOf(filled(6, 8, Qt::blue))});
    server.setReply("/gone.png", {404, {{"Content-Type", "text/plain"}}, "gone"});
    struct Outcome {
        bool done = false;
        QImage image;
        std::optional<QANError> error;
    };
    auto combine = [](const std::vector<std::string>& urls, const std::string& name) {
        Outcome outcome;
        ImageUtils::horizontalCombineWebImages(urls, name,
                                               [&](const QImage& image, const auto& error) {
                                                   outcome = {true, image, error};
                                               });
        EXPECT_TRUE(qan::testsupport::eventually([&] {
            qan::ui::testing::processEvents();
            return outcome.done;
        }));
        return outcome;
    };
    const Outcome joined =
        combine({server.baseUrl() + "/a.png", server.baseUrl() + "/b.png"}, "g1");
    ASSERT_FALSE(joined.error) << describe(*joined.error);
    EXPECT_EQ(joined.image.size(), QSize(10, 8));
    EXPECT_TRUE(ImageUtils::loadImageFromCache("g1_combined.png"));

    const Outcome partly =
        combine({server.baseUrl() + "/a.png", server.baseUrl() + "/gone.png"}, "g2");
    ASSERT_TRUE(partly.error);
    EXPECT_EQ(partly.error->code, 404);
    EXPECT_TRUE(partly.image.isNull());

    const Outcome none = combine({}, "g3");
    ASSERT_TRUE(none.error);
    EXPECT_EQ(none.error->domain, ImageUtils::kCombineErrorDomain);
    EXPECT_EQ(none.error->code, -1);
}

TEST_F(ImageUtilsTest, TintsAndRotates) {
    QImage shape = filled(4, 4, Qt::transparent);
    shape.setPixelColor(1, 1, Qt::black);
    const QImage tinted = QANImageUtils::imageWithTint(shape, QColor(0, 255, 0));
    EXPECT_EQ(tinted.pixelColor(1, 1), QColor(0, 255, 0));
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0) << "the shape stays";
    EXPECT_TRUE(QANImageUtils::imageWithTint(QImage(), Qt::red).isNull());
    EXPECT_TRUE(QANImageUtils::imageWithTint(shape, QColor()).isNull());

    QImage marked = filled(20, 20, Qt::white);
    for (int x = 0; x < 10; ++x) marked.setPixelColor(x, 2, Qt::red);  // top left
    const QImage turned = QANImageUtils::rotatedImage(marked, 90);
    ASSERT_EQ(turned.size(), QSize(20, 20));
    EXPECT_EQ(turned.pixelColor(17, 5), QColor(Qt::red)) << "top left goes to top right";
}

TEST_F(ImageUtilsTest, DrawsSvgIconsInOneSafeColour) {
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="8" height="8">)"
                            R"(<rect width="8" height="8" fill="#FF0000"/></svg>)";
    const QImage green = QANImageUtils::svgStringToImage(svg, "#00FF00", "Test");
    ASSERT_EQ(green.size(), QSize(8, 8));
    EXPECT_EQ(green.pixelColor(4, 4), QColor(0, 255, 0));
    EXPECT_EQ(QANImageUtils::svgStringToImage(svg, std::nullopt, "Test").pixelColor(4, 4),
              QColor(Qt::black));

    EXPECT_TRUE(QANImageUtils::svgStringToImage("", "#00FF00", "IconTag").isNull());
    EXPECT_TRUE(env_.logs.contains(4, "SVG字符串为空，无法渲染SVG icon"));
    EXPECT_TRUE(QANImageUtils::svgStringToImage(svg, "#000\" onload=\"x", "IconTag").isNull());
    EXPECT_TRUE(env_.logs.contains(4, "SVG fill替换失败"));
    EXPECT_TRUE(QANImageUtils::svgStringToImage("<svg", "#00FF00", "IconTag").isNull());
    EXPECT_TRUE(env_.logs.contains(4, "SVG转NSImage失败"));
}

TEST_F(ImageUtilsTest, QRCodesReadBackWithTheirText) {
    for (const std::string text :
         {std::string("https://example.invalid/pay?id=42"), std::string("扫码下载 Qandor")}) {
        const QImage code = QANImageUtils::genQRCodeImage(text, 240, Qt::black, Qt::white);
        ASSERT_EQ(code.size(), QSize(240, 240));
        const QImage gray = code.convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(),
                                    ZXing::ImageFormat::Lum, gray.bytesPerLine());
        const ZXing::Result result = ZXing::ReadBarcode(view);
        ASSERT_TRUE(result.isValid()) << text;
        EXPECT_EQ(result.format(), ZXing::BarcodeFormat::QRCode);
        EXPECT_EQ(result.ecLevel(), "M");
        EXPECT_EQ(result.text(), text);
        // Sharp modules: only the two colours.
        for (int y = 0; y < gray.height(); y += 7) {
            for (int x = 0; x < gray.width(); x += 7) {
                const int v = qGray(code.pixel(x, y));
                EXPECT_TRUE(v == 0 || v == 255) << x << "," << y;
            }
        }
    }
    EXPECT_TRUE(QANImageUtils::genQRCodeImage("x", 0, Qt::black, Qt::white).isNull());
}

}  // namespace
