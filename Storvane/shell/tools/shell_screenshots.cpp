// Renders the store's main window (with its menu bar) and the update popup offscreen and saves
// one PNG each, so reviewers can look at them without running the store.
//
//   storvane_shell_screenshots docs/screenshots

#include <iostream>

#include <QApplication>
#include <QDir>
#include <QPainter>

#include "StorvaneMainWindow/MainViewController.h"
#include "StorvaneShell/QANUpdatePopupModel.h"
#include "StorvaneShell/QANUpdatePopupWindowController.h"
#include "StorvaneShell/QtStoreShell.h"

namespace {

bool save(QWidget* widget, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    const bool saved = widget->grab().toImage().save(path);
    std::cout << (saved ? "saved " : "FAILED ") << path.toStdString() << "\n";
    return saved;
}

QANUpdatePopupModel sampleAnnouncement() {
    return *QANUpdatePopupModel::modelFromDictionary({
        {"popupId", "sample"},
        {"targetVersion", "9.0"},
        {"title", "Qandor 新版本来了"},
        {"subtitle", "更快的下载，更稳的引擎"},
        {"items",
         nlohmann::json::array(
             {{{"title", "下载提速"}, {"subtitle", "多线程下载，大型游戏也能很快装好"}},
              {{"title", "引擎更稳定"}, {"subtitle", "安卓与 Windows 引擎启动更快，占用更少"}},
              {{"title", "全新设置"}, {"subtitle", "常用开关集中在一处，一眼就能找到"}}})},
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: storvane_shell_screenshots <folder>\n";
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QDir folder(QString::fromLocal8Bit(argv[1]));
    folder.mkpath(QStringLiteral("."));

    QtStoreShell shell;
    shell.setupMainUI();
    shell.window()->resize(1280, 800);
    bool ok = save(shell.window(), folder, QStringLiteral("store_shell"));
    shell.loadNavigationItem("detail", {{"package_name", "com.example.game"}, {"source", "push"}});
    ok = save(shell.window(), folder, QStringLiteral("store_shell_detail")) && ok;

    QANUpdatePopupWindowController popup(sampleAnnouncement(), /*needsUpgrade=*/true);
    ok = save(popup.window(), folder, QStringLiteral("update_popup")) && ok;
    return ok ? 0 : 1;
}
