#include "qan/ui/fonts.h"

#include <array>
#include <cmath>
#include <utility>

#include <QFontDatabase>
#include <QStringList>

namespace qan::ui {
namespace {

// Names of the views' fonts that Debian lacks, with the weight each name carries.
struct MappedName {
    const char* name;
    QFont::Weight weight;
};
constexpr std::array kMappedNames{
    MappedName{"PingFangSC-Ultralight", QFont::ExtraLight},
    MappedName{"PingFangSC-Thin", QFont::Thin},
    MappedName{"PingFangSC-Light", QFont::Light},
    MappedName{"PingFangSC-Regular", QFont::Normal},
    MappedName{"PingFangSC-Medium", QFont::Medium},
    MappedName{"PingFangSC-Semibold", QFont::DemiBold},
    MappedName{"PingFang SC", QFont::Normal},
    MappedName{"MFJianHei", QFont::Normal},
    MappedName{".AppleSystemUIFont", QFont::Normal},
    MappedName{"HelveticaNeue", QFont::Normal},
    MappedName{"Helvetica Neue", QFont::Normal},
};

constexpr std::array kCjkFamilies{"Noto Sans CJK SC", "WenQuanYi Micro Hei", "Noto Sans CJK JP"};

}  // namespace

QFont::Weight qtWeight(double viewWeight) {
    static constexpr std::array<std::pair<double, QFont::Weight>, 9> scale{{
        {weight::UltraLight, QFont::ExtraLight},
        {weight::Thin, QFont::Thin},
        {weight::Light, QFont::Light},
        {weight::Regular, QFont::Normal},
        {weight::Medium, QFont::Medium},
        {weight::Semibold, QFont::DemiBold},
        {weight::Bold, QFont::Bold},
        {weight::Heavy, QFont::ExtraBold},
        {weight::Black, QFont::Black},
    }};
    auto best = scale[3];
    for (const auto& entry : scale)
        if (std::abs(entry.first - viewWeight) < std::abs(best.first - viewWeight)) best = entry;
    return best.second;
}

QString cjkFamily() {
    static const QString family = [] {
        const QStringList installed = QFontDatabase::families();
        for (const char* candidate : kCjkFamilies)
            if (installed.contains(QString::fromLatin1(candidate)))
                return QString::fromLatin1(candidate);
        return QString();
    }();
    return family;
}

std::optional<FontFace> faceForName(const QString& name) {
    for (const auto& mapped : kMappedNames)
        if (name == QLatin1String(mapped.name)) return FontFace{cjkFamily(), mapped.weight};
    if (!name.isEmpty() && QFontDatabase::families().contains(name))
        return FontFace{name, QFont::Normal};
    return std::nullopt;
}

namespace {

QFont makeFont(const QString& family, double pointSize, QFont::Weight weight) {
    QFont font;
    if (!family.isEmpty()) font.setFamilies({family, cjkFamily()});
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(pointSize))));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace

std::optional<QFont> fontNamed(const QString& name, double pointSize) {
    const auto face = faceForName(name);
    if (!face) return std::nullopt;
    return makeFont(face->family, pointSize, face->weight);
}

QFont systemFont(double pointSize, double viewWeight) {
    return makeFont(cjkFamily(), pointSize, qtWeight(viewWeight));
}

QFont boldSystemFont(double pointSize) { return systemFont(pointSize, weight::Bold); }

QStringList registerFontFile(const QString& path, QString* error) {
    const int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) {
        if (error) *error = QStringLiteral("cannot load font file %1").arg(path);
        return {};
    }
    return QFontDatabase::applicationFontFamilies(id);
}

}  // namespace qan::ui
