#pragma once
// The store's icons: the application icon (the bundle's own file when it has one) and the
// tray item's icon.
//
//   window->setWindowIcon(StoreAppIcon::applicationIcon());
//
// A bundle's icon is an image of its Resources folder: the one Info.plist "CFBundleIconFile"
// names, else "AppIcon". Without a readable one the store uses the icon built into the
// program.

#include <string>

#include <QIcon>
#include <QPixmap>

class StoreAppIcon {
  public:
    static QIcon applicationIcon();
    static QIcon statusIcon();
    // An image of the store bundle's Resources folder by name (with or without ".png" or
    // ".svg"); null when there is none. Names with a "/" are refused.
    static QPixmap bundleImageNamed(const std::string& name, QSize size = {});
    // The icon of any app bundle: its Info.plist "CFBundleIconFile", else "AppIcon"; null
    // when it has none.
    static QPixmap bundleIconAt(const std::string& bundlePath, QSize size = {});
};
