// Downloads a page served by qan-backend starts: the save panel, the file put in place only
// when complete, the old file kept on every failure, the completion toast.

#include <filesystem>
#include <fstream>
#include <sstream>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "KestromWebView/QANDownloadCompleteToastView.h"
#include "KestromWebView/QANWKWebViewDownloadDelegate.h"
#include "UrlRecorder.h"
#include "WebTestSupport.h"
#include "qan/paths/paths.h"
#include "qan/ui/testing/harness.h"

namespace fs = std::filesystem;
namespace ui_testing = qan::ui::testing;

namespace {

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Temporary files of downloads left in the Downloads folder.
int leftovers() {
    int count = 0;
    std::error_code ec;
    for (const auto& entry :
         fs::directory_iterator(qan::paths::userDir(qan::paths::UserDir::Downloads), ec)) {
        if (entry.path().extension() == ".qandownload") ++count;
    }
    return count;
}

class WebViewDownloads : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server_.started()) << server_.error();
        trustLoopback(server_.hostPort());
        folder_ = webTestRoot() / ("saved-" + std::to_string(++round_));
        fs::create_directories(folder_);
        view_ = makeView("downloads");
        view_->show();
        ASSERT_TRUE(loadAndWait(*view_, server_.url("/web/ui/panels.html")));
    }
    void TearDown() override {
        view_.reset();
        resetWebSettings();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Answers the next save panel: `path` chosen (a replace question answered yes), or
    // cancelled when empty. The proposed name and the panel's modality are recorded.
    void answerSavePanel(const fs::path& path) {
        ui_testing::whenModalShown([this, path](QWidget* dialog) {
            auto* panel = qobject_cast<QFileDialog*>(dialog);
            ASSERT_NE(panel, nullptr);
            proposed_ = panel->selectedFiles().value(0);
            modality_ = panel->windowModality();
            if (path.empty()) {
                panel->reject();
                return;
            }
            if (fs::exists(path)) {
                ui_testing::whenModalShown([](QWidget* question) {
                    if (auto* box = qobject_cast<QMessageBox*>(question))
                        box->button(QMessageBox::Yes)->click();
                });
            }
            panel->selectFile(QString::fromStdString(path.string()));
            static_cast<QDialog*>(panel)->accept();
        });
    }
    // Starts a download from the page and waits for its end; the path it reports.
    std::optional<QString> download(const QString& script) {
        QSignalSpy ended(view_->downloadDelegate(), &QANWKWebViewDownloadDelegate::downloadEnded);
        eval(*view_, script);
        // A quick failure may end the download while the script still runs.
        if (ended.isEmpty() && !ended.wait(kPageLimitMs)) return std::nullopt;
        return ended.front().front().toString();
    }
    QString linkTo(const QUrl& url, const QString& name) {
        return QStringLiteral("downloadLink('%1', '%2')").arg(url.toString(), name);
    }

    static inline int round_ = 0;
    WebTestServer server_;
    fs::path folder_;
    std::unique_ptr<QANWKWebView> view_;
    QString proposed_;
    Qt::WindowModality modality_ = Qt::NonModal;
};

TEST(DownloadFileNames, NamesAreMadeSafe) {
    struct Case {
        const char* given;
        const char* safe;
    } const cases[] = {
        {"  a/b:c.zip \n", "a_b_c.zip"},
        {"   ", "download"},
        {"", "download"},
        {"..", "download"},
        {".", "download"},
        {"\\?%*|\"<>.txt", "________.txt"},
        {"报告 v2.pdf", "报告 v2.pdf"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            QANWKWebViewDownloadDelegate::sanitizedDownloadFilename(QString::fromUtf8(c.given)),
            QString::fromUtf8(c.safe))
            << c.given;
    }
}

TEST_F(WebViewDownloads, AFinishedDownloadReplacesTheOldFileAndShowsTheToast) {
    const fs::path target = folder_ / "setup.bin";
    std::ofstream(target) << "old";
    const QUrl source = server_.putFile("setup.bin", "new contents");
    answerSavePanel(target);
    const auto saved = download(linkTo(source, QStringLiteral("  set:up.bin ")));
    ASSERT_TRUE(saved) << "the download never ended";
    EXPECT_EQ(saved->toStdString(), target.string());
    EXPECT_EQ(readFile(target), "new contents");
    EXPECT_TRUE(proposed_.endsWith(QLatin1String("/set_up.bin"))) << proposed_.toStdString();
    EXPECT_EQ(modality_, Qt::WindowModal);
    EXPECT_EQ(view_->downloadDelegate()->activeDownloadCount(), 0u);
    EXPECT_EQ(leftovers(), 0);
    const auto toasts = view_->findChildren<QANDownloadCompleteToastView*>();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts.front()->fileURL().toLocalFile().toStdString(), target.string());
}

TEST_F(WebViewDownloads, FailuresKeepTheOldFile) {
    const fs::path target = folder_ / "keep.bin";
    ASSERT_TRUE(server_.page("/missing.bin", "gone", 404));
    struct Case {
        const char* what;
        QUrl url;
        std::optional<fs::path> choice;  // empty: the panel is cancelled; none: not answered
    } const cases[] = {
        // The transfer may fail before the panel shows; the panel then goes unanswered.
        {"the server fails", server_.url("/missing.bin"), std::nullopt},
        {"the panel is cancelled", server_.putFile("x.bin", "x"), fs::path()},
    };
    for (const auto& c : cases) {
        std::ofstream(target, std::ios::trunc) << "old";
        if (c.choice) answerSavePanel(*c.choice);
        const auto saved = download(linkTo(c.url, QStringLiteral("keep.bin")));
        ASSERT_TRUE(saved) << c.what << ": the download never ended";
        EXPECT_TRUE(saved->isEmpty()) << c.what;
        EXPECT_EQ(readFile(target), "old") << c.what;
        EXPECT_EQ(view_->downloadDelegate()->activeDownloadCount(), 0u) << c.what;
        EXPECT_EQ(leftovers(), 0) << c.what;
    }
    EXPECT_TRUE(view_->findChildren<QANDownloadCompleteToastView*>().isEmpty());
}

TEST_F(WebViewDownloads, ABlobOpenedAsAWindowIsDownloaded) {
    const fs::path target = folder_ / "made-by-the-page.txt";
    answerSavePanel(target);
    const auto saved = download(QStringLiteral("openBlob('页面生成的内容')"));
    ASSERT_TRUE(saved) << "the download never ended";
    EXPECT_EQ(readFile(target), "页面生成的内容");
}

TEST_F(WebViewDownloads, RevealingShowsTheFileInsteadOfTheToast) {
    UrlRecorder fileManager(QStringLiteral("file"));
    view_->downloadDelegate()->setRevealDownloadInFinder(true);
    const fs::path target = folder_ / "shown.bin";
    answerSavePanel(target);
    const auto saved =
        download(linkTo(server_.putFile("shown.bin", "s"), QStringLiteral("shown.bin")));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(view_->findChildren<QANDownloadCompleteToastView*>().isEmpty());
    // Without a file manager on the bus, its folder is opened.
    EXPECT_EQ(fileManager.urls(),
              QList<QUrl>{QUrl::fromLocalFile(QString::fromStdString(folder_.string()))});
}

TEST_F(WebViewDownloads, TearingTheViewDownCancelsWhatRuns) {
    const fs::path target = folder_ / "never.bin";
    std::ofstream(target) << "old";
    QSignalSpy ended(view_->downloadDelegate(), &QANWKWebViewDownloadDelegate::downloadEnded);
    // The panel stays open: the download waits for a place when the view goes.
    eval(*view_, linkTo(server_.putFile("never.bin", "n"), QStringLiteral("never.bin")));
    for (int i = 0; i < 200 && view_->downloadDelegate()->activeDownloadCount() == 0; ++i) spin(20);
    ASSERT_EQ(view_->downloadDelegate()->activeDownloadCount(), 1u);
    view_.reset();
    spin(300);
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(leftovers(), 0);
}

}  // namespace
