#pragma once
// Fonts by the names the views use, with CJK fallback.
//
//   QFont f = qan::ui::fontNamed("PingFangSC-Medium", 14).value_or(qan::ui::systemFont(14));
//
// Sizes are in points of the views, which are logical pixels here: fonts are sized with
// QFont::setPixelSize so a 14-point text is as tall as on the design's screens. Names Debian
// does not ship (the PingFang SC family, "MFJianHei", the system UI font) map to the first
// installed of "Noto Sans CJK SC" and "WenQuanYi Micro Hei"; the font's weight follows the
// name ("-Medium", "-Semibold", ...).

#include <optional>

#include <QFont>
#include <QString>

namespace qan::ui {

// Weights on the views' scale (regular 0, medium 0.23, semibold 0.3, bold 0.4, ...).
namespace weight {
inline constexpr double UltraLight = -0.8;
inline constexpr double Thin = -0.6;
inline constexpr double Light = -0.4;
inline constexpr double Regular = 0.0;
inline constexpr double Medium = 0.23;
inline constexpr double Semibold = 0.3;
inline constexpr double Bold = 0.4;
inline constexpr double Heavy = 0.56;
inline constexpr double Black = 0.62;
}  // namespace weight

// The nearest Qt weight to a weight on the views' scale.
QFont::Weight qtWeight(double viewWeight);

// The installed CJK family used for every mapped name; empty when none is installed.
QString cjkFamily();

// The family and weight a view font name stands for; nullopt for a name that is neither mapped
// nor an installed family.
struct FontFace {
    QString family;
    QFont::Weight weight = QFont::Normal;
};
std::optional<FontFace> faceForName(const QString& name);

// The named font at a size (points); nullopt when the name is unknown (see faceForName).
std::optional<QFont> fontNamed(const QString& name, double pointSize);

// The UI font at a size and weight (the CJK family, so Chinese never renders as boxes).
QFont systemFont(double pointSize, double viewWeight = weight::Regular);
QFont boldSystemFont(double pointSize);

// Registers a font file for this process. Returns the families it adds; empty on failure with
// the reason in *error (when given).
QStringList registerFontFile(const QString& path, QString* error = nullptr);

}  // namespace qan::ui
