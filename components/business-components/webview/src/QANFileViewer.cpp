#include "KestromWebView/QANFileViewer.h"

#include <filesystem>

#include <QDesktopServices>
#include <QUrl>

#include "KestromBase/QANFile.h"
#include "WebViewLog.h"

namespace {
constexpr const char* kTag = "QANFileViewer";
}

bool QANFileViewer::activateFileViewerSelectingFile(const std::string& path) {
    if (path.empty()) return false;
    if (QANFile::openFileInFilder(path)) return true;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    KESTROM_WEB_INFO(kTag, "no file manager answered ShowItems, opening the folder: %@",
                     folder.c_str());
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}
