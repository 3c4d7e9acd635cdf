#include "KestromUIKit/QANFont.h"

#include <cmath>
#include <utility>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHash>

#include "KestromUIKit/testing/FontsReset.h"
#include "QANMacLog/QANMacLog.h"
#include "QANMacLog/QANMacLogC.h"

namespace {

constexpr const char* kTag = "NSFont+QAN";
constexpr const char* kRegularName = "PingFangSC-Regular";

void logInfo(const std::string& message) {
    // Through the C entry, which writes nothing (instead of ending the process) before the
    // program has set up its logger.
    QANMacLogC_Logf(static_cast<int32_t>(QANMacLogLevelInfo), kTag, __FILE__, __func__, __LINE__,
                    "%s", message.c_str());
}

// The fonts this process registered, by the digest of their data, with the font database's id
// of each. A font registers once per process, as the platform's font manager refuses a second
// registration of the same font.
QHash<QByteArray, int>& registeredFonts() {
    static QHash<QByteArray, int> fonts;
    return fonts;
}

QFont sized(QFont font, double size) {
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    return font;
}

}  // namespace

std::filesystem::path QANFont::mainBundleResourcesPath() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    return std::filesystem::path(exeDir.toStdString()).parent_path() / "Resources";
}

void QANFont::registerFonts() { registerFonts(mainBundleResourcesPath()); }

void QANFont::registerFonts(const std::filesystem::path& resourcesDir) {
    for (const char* file : {"MFJianHei.otf", "Avenir® Next Arabic Demi.ttf"}) {
        const auto path = resourcesDir / std::filesystem::path(file);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            logInfo("字体文件没找到");
            return;
        }
        registerFontWithURL(path);
    }
}

bool QANFont::registerFontWithURL(const std::filesystem::path& file) {
    QFile source(QString::fromStdString(file.string()));
    if (!source.open(QIODevice::ReadOnly)) {
        logInfo("创建字体数据Provider失败");
        return false;
    }
    const QByteArray data = source.readAll();
    const QByteArray digest = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    if (registeredFonts().contains(digest)) {
        logInfo("注册字体失败: font already registered");
        return false;
    }
    const int id = QFontDatabase::addApplicationFontFromData(data);
    if (id < 0) {
        logInfo("创建CGFont失败");
        return false;
    }
    registeredFonts().insert(digest, id);
    logInfo("字体注册成功");
    return true;
}

QFont QANFont::fontWithName(const QString& name, double size, double weight) {
    if (auto font = qan::ui::fontNamed(name, size); font && !font->families().front().isEmpty())
        return *font;
    if (name == QLatin1String(kRegularName)) return qan::ui::systemFont(size, weight);
    return PFRegularWithSizeAndWeight(size, weight);
}

QFont QANFont::PFRegularWithSize(double size) {
    return fontWithName(kRegularName, size, QANFontWeightRegular);
}

QFont QANFont::PFRegularWithSizeAndWeight(double size, double weight) {
    return fontWithName(kRegularName, size, weight);
}

QFont QANFont::PFMediumWithSize(double size) {
    return fontWithName(QStringLiteral("PingFangSC-Medium"), size, QANFontWeightMedium);
}

QFont QANFont::PFSemiboldWithSize(double size) {
    return fontWithName(QStringLiteral("PingFangSC-Semibold"), size, QANFontWeightSemibold);
}

double QANFont::qan_lineHeightForStyle(int64_t style) {
    switch (style) {
        case 12:
            return 17;
        case 14:
            return 22;
        case 15:
            return 23;
        case 16:
            return 24;
        case 18:
            return 27;
        case 20:
            return 30;
        case 22:
            return 32;
        case 24:
            return 34;
        default:
            return static_cast<double>(style) * 1.5;
    }
}

QANTextAttributes QANFont::attributesWithFont(const QFont& font, int64_t style,
                                              const QColor& color) {
    const double h = qan_lineHeightForStyle(style);
    const QFontMetricsF metrics(font);
    QANTextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.minimumLineHeight = h;
    attributes.maximumLineHeight = h;
    // Qt's descent is positive, the views' descender negative: (h − ascender + descender) / 2.
    attributes.baselineOffset = (h - metrics.ascent() - metrics.descent()) * 0.5;
    return attributes;
}

QANTextAttributes QANFont::qan_attributesWithStyle(int64_t style, const QColor& color,
                                                   double weight) {
    const double size = static_cast<double>(style);
    QFont font = weight == QANFontWeightSemibold ? PFSemiboldWithSize(size)
                 : weight == QANFontWeightMedium ? PFMediumWithSize(size)
                                                 : PFRegularWithSize(size);
    return attributesWithFont(sized(font, size), style, color);
}

void kestrom::uikit::testing::resetRegisteredFonts() {
    for (const int id : std::as_const(registeredFonts())) QFontDatabase::removeApplicationFont(id);
    registeredFonts().clear();
}
