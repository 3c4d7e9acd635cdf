#include "PageModuleTest.h"

#include <cstdlib>
#include <fstream>

#include <QCoreApplication>
#include <QEvent>
#include <QVariantList>
#include <QVariantMap>

#include "QANMacTessel/QANMacTessel.h"

namespace {

// Two screens side by side for the offscreen platform, chosen while the binary loads (before
// the harness makes the QApplication).
const bool kScreensChosen = [] {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && std::string(platform) != "offscreen") return false;
    const auto config = webTestRoot() / "offscreen-screens.json";
    std::ofstream(config) << R"({"windowFrameMargins": false, "screens": [
        {"name": "primary", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96},
        {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96}]})";
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
    return true;
}();

QString jsText(const std::string& text) {
    return QString::fromStdString(nlohmann::json(text).dump());
}

}  // namespace

void PageModuleTest::SetUp() {
    (void)kScreensChosen;
    // Modules answer from the environment record, which lives in the public store: set the
    // stores up below the test root, as a program does before its pages load.
    QANMacTessel::setupIsRelease(true, "kestrom-jsapi-test", "");
    ASSERT_TRUE(server_.started()) << server_.error();
    trustLoopback(server_.hostPort());
    view_ = openBridgeView("modules-test");
    ASSERT_TRUE(view_);
}

void PageModuleTest::TearDown() {
    view_.reset();
    resetWebSettings();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::unique_ptr<QANWKWebView> PageModuleTest::openBridgeView(const std::string& windowId,
                                                             const std::string& process) {
    auto view =
        std::make_unique<QANWKWebView>(QANWKWebViewConfig::initWithProcess(process, windowId));
    view->resize(800, 600);
    view->show();
    if (!loadAndWait(*view, server_.url("/web/bridge.html"))) {
        ADD_FAILURE() << "the bridge page did not load within the deadline";
        return nullptr;
    }
    return view;
}

void PageModuleTest::post(const std::string& name, const nlohmann::json& params,
                          const std::string& id, QANWKWebView* view) {
    eval(view ? *view : *view_,
         QStringLiteral("window.call(%1, %2, %3)")
             .arg(jsText(name), QString::fromStdString(params.dump()), jsText(id)));
}

std::vector<PageAnswer> PageModuleTest::answersFor(const std::string& id, std::size_t count,
                                                   QANWKWebView* view, int limitMs) {
    QANWKWebView& page = view ? *view : *view_;
    const QString select =
        QStringLiteral("window.answers.filter(function (a) { return a.id === %1; })")
            .arg(jsText(id));
    evalUntil(page, QStringLiteral("%1.length >= %2").arg(select).arg(count), limitMs);
    std::vector<PageAnswer> answers;
    for (const QVariant& item : eval(page, select).toList()) {
        const QVariantMap map = item.toMap();
        answers.push_back({map["id"].toString().toStdString(), map["code"].toString().toLongLong(),
                           map["result"].toString().toStdString(),
                           map["message"].toString().toStdString(), true});
    }
    return answers;
}

PageAnswer PageModuleTest::call(const std::string& name, const nlohmann::json& params,
                                const std::string& id, QANWKWebView* view) {
    post(name, params, id, view);
    auto answers = answersFor(id, 1, view);
    return answers.empty() ? PageAnswer{} : answers.front();
}

std::vector<PageAnswer> PageModuleTest::answersAfter(const std::string& id, int ms,
                                                     QANWKWebView* view) {
    spin(ms);
    return answersFor(id, 0, view, 0);
}
