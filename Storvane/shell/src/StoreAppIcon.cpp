#include "StorvaneShell/StoreAppIcon.h"

#include <filesystem>
#include <optional>
#include <string>

#include "StorvaneCore/QANMainBundle.h"
#include "qan/ui/images.h"

namespace fs = std::filesystem;

namespace {

std::optional<fs::path> resourceFile(const fs::path& resources, const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::nullopt;
    if (resources.empty()) return std::nullopt;
    for (const char* extension : {"", ".png", ".svg"}) {
        fs::path candidate = resources / (name + extension);
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

}  // namespace

// The resources of a static library are registered by hand; this must not be in a namespace.
static void initResources() { Q_INIT_RESOURCE(shell); }

QIcon StoreAppIcon::applicationIcon() {
    QPixmap icon = bundleIconAt(QANMainBundle::main().bundlePath().string(), {256, 256});
    if (!icon.isNull()) return QIcon(icon);
    initResources();
    return qan::ui::loadIcon(QStringLiteral(":/storvane/AppIcon.svg"));
}

QIcon StoreAppIcon::statusIcon() {
    initResources();
    // A template image: the panels of Linux desktops are mostly dark.
    QPixmap shape = qan::ui::loadImage(QStringLiteral(":/storvane/StatusIcon.svg"), {36, 36});
    return QIcon(qan::ui::tinted(shape, Qt::white));
}

QPixmap StoreAppIcon::bundleImageNamed(const std::string& name, QSize size) {
    std::optional<fs::path> file = resourceFile(QANMainBundle::main().resourcesPath(), name);
    return file ? qan::ui::loadImage(QString::fromStdString(file->string()), size) : QPixmap();
}

QPixmap StoreAppIcon::bundleIconAt(const std::string& bundlePath, QSize size) {
    if (bundlePath.empty()) return {};
    const QANMainBundle bundle{fs::path(bundlePath)};
    for (const std::string& name :
         {bundle.stringForInfoKey("CFBundleIconFile").value_or(""), std::string("AppIcon")}) {
        if (std::optional<fs::path> file = resourceFile(bundle.resourcesPath(), name)) {
            QPixmap image = qan::ui::loadImage(QString::fromStdString(file->string()), size);
            if (!image.isNull()) return image;
        }
    }
    return {};
}
