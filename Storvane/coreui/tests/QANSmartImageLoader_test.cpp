#include "StorvaneCoreUI/QANSmartImageLoader.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <gtest/gtest.h>

#include "CorvexTesting/FakeBackend.h"
#include "StoreTestEnvironment.h"
#include "StorvaneCoreUI/QANWebImageLoading.h"
#include "qan/dispatch/main_loop.h"

namespace {

namespace fs = std::filesystem;
using storvane::testing::StoreTestEnvironment;

// An image cache layer that answers from a table.
class TableLoader final : public QANWebImageLoading {
  public:
    void loadImage(const QUrl& url, Completion completion) override {
        asked = url.toString().toStdString();
        if (url.path() == "/ok.png") {
            completion(red, std::nullopt, 2);
        } else {
            completion(QImage(), QANError{"Cache", 404, "not found"}, 0);
        }
    }
    QImage red = [] {
        QImage image(4, 4, QImage::Format_ARGB32);
        image.fill(QColor(255, 0, 0));
        return image;
    }();
    std::string asked;
};

struct Outcome {
    bool called = false;
    QImage image;
    std::optional<QANError> error;
    bool isLocal = false;
};

class SmartImageTest : public ::testing::Test {
  protected:
    ~SmartImageTest() override { QANWebImageLoading::setShared(nullptr); }

    QANSmartImageLoader::Completion record(Outcome& outcome) {
        return [&outcome](const QImage& image, const std::optional<QANError>& error, bool local) {
            outcome = {true, image, error, local};
        };
    }
    bool waitFor(const Outcome& outcome) {
        return StoreTestEnvironment::waitFor([&] {
            QApplication::processEvents();
            return outcome.called;
        });
    }
    fs::path writePng(const std::string& relative, QColor color) {
        const fs::path file = env.root.path() / relative;
        fs::create_directories(file.parent_path());
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(color);
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
        return file;
    }

    StoreTestEnvironment env;
    QLabel view;
    QImage placeholder = [] {
        QImage image(2, 2, QImage::Format_ARGB32);
        image.fill(QColor(0, 0, 255));
        return image;
    }();
};

TEST_F(SmartImageTest, SourceTypes) {
    writePng("pics/a.png", Qt::green);
    std::ofstream(env.root.path() / "pics/b.svg") << "<svg/>";
    const fs::path cwd = fs::current_path();
    fs::current_path(env.root.path());
    const struct {
        std::optional<std::string> source;
        QANImageSourceType type;
    } cases[] = {
        {std::nullopt, QANImageSourceType::Unknown},
        {"", QANImageSourceType::Unknown},
        {"https://cdn.example/x.png", QANImageSourceType::Network},
        {"ftp://host/x.png", QANImageSourceType::Network},
        {"/abs/missing.png", QANImageSourceType::LocalFile},
        {"~/x.png", QANImageSourceType::LocalFile},
        {"file:///x.png", QANImageSourceType::LocalFile},
        {"pics/a.png", QANImageSourceType::LocalFile},
        {"pics/b.svg", QANImageSourceType::LocalFile},
        {"pics/none.svg", QANImageSourceType::Unknown},
        {"b.svg", QANImageSourceType::Unknown},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QANSmartImageLoader::qan_detectImageSourceType(c.source), c.type)
            << c.source.value_or("(none)");
    }
    fs::current_path(cwd);
}

TEST_F(SmartImageTest, LocalFilesLoadOffTheMainThread) {
    const fs::path file = writePng("home/pic.png", Qt::green);
    Outcome outcome;
    QANSmartImageLoader::qan_setImageWithSource(&view, "~/pic.png", placeholder, record(outcome));
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_TRUE(outcome.isLocal);
    EXPECT_EQ(outcome.image.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(view.pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_TRUE(env.logs.contains(2, "本地图片加载成功: " + file.string()));
}

TEST_F(SmartImageTest, LocalFailuresShowThePlaceholder) {
    std::ofstream(env.root.path() / "broken.png") << "not an image";
    const struct {
        std::string source;
        int64_t code;
    } cases[] = {{(env.root.path() / "missing.png").string(), -1002},
                 {"file://" + (env.root.path() / "broken.png").string(), -1003}};
    for (const auto& c : cases) {
        Outcome outcome;
        QANSmartImageLoader::qan_setImageWithSource(&view, c.source, placeholder, record(outcome));
        ASSERT_TRUE(waitFor(outcome)) << c.source;
        ASSERT_TRUE(outcome.error.has_value());
        EXPECT_EQ(outcome.error->domain, "QANSmartImageLoader");
        EXPECT_EQ(outcome.error->code, c.code);
        EXPECT_EQ(outcome.image, placeholder);
        EXPECT_EQ(view.pixmap().toImage().pixelColor(0, 0), QColor(0, 0, 255));
    }
}

TEST_F(SmartImageTest, AnEmptySourceShowsThePlaceholderAtOnce) {
    Outcome outcome;
    QANSmartImageLoader::qan_setImageWithSource(&view, std::string(), placeholder, record(outcome));
    EXPECT_TRUE(outcome.called);
    EXPECT_EQ(outcome.error->code, -1001);
    EXPECT_FALSE(outcome.isLocal);
    QANSmartImageLoader::qan_setImageWithSource(&view, std::nullopt);
    EXPECT_FALSE(view.pixmap().isNull()) << "the default placeholder";
}

TEST_F(SmartImageTest, WebImagesGoThroughTheImageCacheLayer) {
    auto loader = std::make_shared<TableLoader>();
    QANWebImageLoading::setShared(loader);
    Outcome ok;
    QANSmartImageLoader::qan_setImageWithSource(&view, "https://cdn.example/ok.png", placeholder,
                                                record(ok));
    ASSERT_TRUE(waitFor(ok));
    EXPECT_FALSE(ok.error.has_value());
    EXPECT_EQ(view.pixmap().toImage().pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_TRUE(env.logs.contains(2, "网络图片加载成功: https://cdn.example/ok.png, 缓存类型: 2"));

    Outcome failed;
    QANSmartImageLoader::qan_setImageWithSource(&view, "cdn.example/none.png", placeholder,
                                                record(failed));
    ASSERT_TRUE(waitFor(failed));
    EXPECT_EQ(failed.error->code, 404);
    EXPECT_EQ(view.pixmap().toImage().pixelColor(0, 0), QColor(0, 0, 255)) << "placeholder stays";

    Outcome invalid;
    QANSmartImageLoader::qan_setImageWithSource(&view, "http://exa mple/%%", placeholder,
                                                record(invalid));
    ASSERT_TRUE(waitFor(invalid));
    EXPECT_EQ(invalid.error->code, -1004);
}

TEST_F(SmartImageTest, WithoutAnInstalledLayerWebLoadsGoThroughTheImageCache) {
    corvex::testing::FakeBackend server;
    const fs::path png = writePng("served.png", Qt::green);
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    server.setReply("/ok.png", {200, {{"Content-Type", "image/png"}}, bytes});
    Outcome outcome;
    QANSmartImageLoader::qan_setImageWithSource(&view, server.baseUrl() + "/ok.png", placeholder,
                                                record(outcome));
    ASSERT_TRUE(waitFor(outcome));
    ASSERT_FALSE(outcome.error.has_value()) << describe(*outcome.error);
    EXPECT_FALSE(outcome.isLocal);
    EXPECT_EQ(view.pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(SmartImageTest, AViewGoneMeanwhileIsLeftAlone) {
    writePng("late.png", Qt::green);
    Outcome outcome;
    auto* doomed = new QLabel;
    QANSmartImageLoader::qan_setImageWithSource(doomed, (env.root.path() / "late.png").string(),
                                                placeholder, record(outcome));
    delete doomed;
    ASSERT_TRUE(waitFor(outcome));
    EXPECT_FALSE(outcome.error.has_value());
}

}  // namespace
