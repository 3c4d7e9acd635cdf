#include "KestromUIKit/QANFont.h"

#include <filesystem>
#include <fstream>

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "KestromUIKit/testing/FontsReset.h"
#include "LogLines.h"
#include "qan/ui/fonts.h"

namespace {
namespace fs = std::filesystem;

TEST(QANFont, LineHeightPerStyle) {
    const std::pair<int64_t, double> cases[] = {{12, 17}, {13, 19.5}, {14, 22}, {15, 23},
                                                {16, 24}, {18, 27},   {20, 30}, {22, 32},
                                                {24, 34}, {0, 0},     {30, 45}};
    for (const auto& [style, height] : cases)
        EXPECT_DOUBLE_EQ(QANFont::qan_lineHeightForStyle(style), height) << style;
}

TEST(QANFont, PresetsAreTheCjkFamilyAtTheirWeight) {
    struct Case {
        const char* what;
        QFont font;
        QFont::Weight weight;
    } const cases[] = {
        {"regular", QANFont::PFRegularWithSize(14), QFont::Normal},
        {"regular, weight ignored for a found font",
         QANFont::PFRegularWithSizeAndWeight(14, QANFontWeightBold), QFont::Normal},
        {"medium", QANFont::PFMediumWithSize(14), QFont::Medium},
        {"semibold", QANFont::PFSemiboldWithSize(14), QFont::DemiBold},
        {"unknown name falls back to regular",
         QANFont::fontWithName("NoSuchFont", 14, QANFontWeightSemibold), QFont::Normal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.font.families().front(), qan::ui::cjkFamily()) << c.what;
        EXPECT_EQ(c.font.weight(), c.weight) << c.what;
        EXPECT_EQ(c.font.pixelSize(), 14) << c.what;
    }
}

TEST(QANFont, AttributesHoldTheFixedLineHeightAndCentringOffset) {
    const auto attributes = QANFont::qan_attributesWithStyle(16, Qt::red, QANFontWeightMedium);
    EXPECT_EQ(attributes.font.weight(), QFont::Medium);
    EXPECT_EQ(attributes.foregroundColor, QColor(Qt::red));
    EXPECT_DOUBLE_EQ(attributes.minimumLineHeight, 24);
    EXPECT_DOUBLE_EQ(attributes.maximumLineHeight, 24);
    const QFontMetricsF metrics(attributes.font);
    EXPECT_DOUBLE_EQ(attributes.baselineOffset, (24 - metrics.ascent() - metrics.descent()) * 0.5);
    EXPECT_FALSE(attributes.alignment);
}

TEST(QANFont, AttributesPickTheFontByEqualityOfTheWeight) {
    EXPECT_EQ(QANFont::qan_attributesWithStyle(14, Qt::black, 0.26).font.weight(), QFont::Normal);
    EXPECT_EQ(QANFont::qan_attributesWithStyle(14, Qt::black, QANFontWeightSemibold).font.weight(),
              QFont::DemiBold);
}

class FontRegistration : public ::testing::Test {
  protected:
    void TearDown() override { kestrom::uikit::testing::resetRegisteredFonts(); }

    fs::path resources() const { return root_.path() / "Resources"; }
    void put(const char* name, const fs::path& from) {
        fs::create_directories(resources());
        fs::copy_file(from, resources() / fs::path(name));
    }
    void putText(const char* name) {
        fs::create_directories(resources());
        std::ofstream(resources() / fs::path(name)) << "not a font";
    }
    static fs::path aFontFile() {
        for (const char* candidate : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                      "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                      "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"})
            if (fs::exists(candidate)) return candidate;
        return {};
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& line : log_.lines())
            if (line.rfind("NSFont+QAN|2|", 0) == 0) out.push_back(line.substr(13));
        return out;
    }
    LogLines log_;
    qan::testsupport::TestRoot root_;
};

TEST_F(FontRegistration, MissingFirstFileStopsBeforeTheSecond) {
    put("Avenir® Next Arabic Demi.ttf", aFontFile());
    QANFont::registerFonts(resources());
    QANMacLog::flushAllLogs();
    EXPECT_EQ(messages(), (std::vector<std::string>{"字体文件没找到"}));
}

TEST_F(FontRegistration, EachFileIsRegisteredOrItsFailureLogged) {
    const fs::path font = aFontFile();
    ASSERT_FALSE(font.empty());
    put("MFJianHei.otf", font);
    putText("Avenir® Next Arabic Demi.ttf");
    QANFont::registerFonts(resources());
    QANMacLog::flushAllLogs();
    EXPECT_EQ(messages(), (std::vector<std::string>{"字体注册成功", "创建CGFont失败"}));
}

TEST_F(FontRegistration, UnreadableOrRepeatedFileIsRefused) {
    put("again.ttf", aFontFile());
    QANFont::registerFontWithURL(resources() / "again.ttf");
    EXPECT_FALSE(QANFont::registerFontWithURL(resources() / "again.ttf"));
    EXPECT_FALSE(QANFont::registerFontWithURL(resources() / "missing.otf"));
    QANMacLog::flushAllLogs();
    const auto lines = messages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "注册字体失败: font already registered");
    EXPECT_EQ(lines.back(), "创建字体数据Provider失败");
}

}  // namespace
