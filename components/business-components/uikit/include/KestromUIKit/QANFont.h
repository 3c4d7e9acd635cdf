#pragma once
// The store's fonts: the PingFang SC presets (on Linux mapped to the installed CJK family), the
// fixed line height of each text style and ready-made text attributes. A text style is the font
// size in points.
//
//   QFont title = QANFont::PFMediumWithSize(16);
//   double h = QANFont::qan_lineHeightForStyle(14);   // 22
//
// Main thread only (fonts are Qt GUI objects); a QGuiApplication must exist.

#include <cstdint>
#include <filesystem>

#include <QColor>
#include <QFont>
#include <QString>

#include "KestromUIKit/QANTextAttributes.h"
#include "qan/ui/fonts.h"

// Weights on the views' scale.
inline constexpr double QANFontWeightRegular = qan::ui::weight::Regular;
inline constexpr double QANFontWeightMedium = qan::ui::weight::Medium;
inline constexpr double QANFontWeightSemibold = qan::ui::weight::Semibold;
inline constexpr double QANFontWeightBold = qan::ui::weight::Bold;

class QANFont {
  public:
    // Registers "MFJianHei.otf" and then "Avenir® Next Arabic Demi.ttf" from the program's
    // resources folder (the bundle's Contents/Resources beside the executable's folder); a
    // missing file logs "字体文件没找到" and stops.
    static void registerFonts();
    static void registerFonts(const std::filesystem::path& resourcesDir);
    // Registers one font file for this process; false (and an INFO line) when the file cannot
    // be read, is no font, or was registered already.
    static bool registerFontWithURL(const std::filesystem::path& file);
    // The folder registerFonts() looks in.
    static std::filesystem::path mainBundleResourcesPath();

    static QFont PFRegularWithSize(double size);
    static QFont PFRegularWithSizeAndWeight(double size, double weight);
    static QFont PFMediumWithSize(double size);
    static QFont PFSemiboldWithSize(double size);
    // The named font at the size; an unknown name gives PFRegularWithSizeAndWeight, and when
    // even that font is missing, the system font. The weight never alters a font found by name.
    static QFont fontWithName(const QString& name, double size, double weight);

    static double qan_lineHeightForStyle(int64_t style);
    // Font picked by equality of the weight (semibold, medium, else regular).
    static QANTextAttributes qan_attributesWithStyle(int64_t style, const QColor& color,
                                                     double weight);
    // The same attributes for a given font (the baseline offset depends on it).
    static QANTextAttributes attributesWithFont(const QFont& font, int64_t style,
                                                const QColor& color);
};
