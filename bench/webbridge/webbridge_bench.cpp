// The page API's round trip (page -> bridge -> native module -> answer in the page) against the
// same page fetching the same JSON from a loopback Boost.Beast server, in one run, in one real
// web view. Latencies are taken in the page (performance.now(), which the engine rounds to
// 0.1 ms), calls one after another, batches of each path in turn.
//
//   webbridge_bench [--benchmark_min_time=...]        # prints a summary table at the end

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "CorvexTesting/FakeBackend.h"
#include "KestromWebView/QANJSAPIManager.h"
#include "KestromWebView/QANWKWebView.h"
#include "KestromWebView/QANWebViewSettings.h"
#include "QANMacLog/QANMacLog.h"
#include "bench_support.h"
#include "scratch_dir.h"

namespace {

constexpr int kBatch = 200;

// A few hundred bytes of JSON, like a page's app-state answer.
std::string payload() {
    nlohmann::json apps = nlohmann::json::array();
    for (int i = 0; i < 4; ++i)
        apps.push_back({{"pkg_name", "com.velmora.sample" + std::to_string(i)},
                        {"state", "installed"},
                        {"progress", 100},
                        {"version_name", "1.2." + std::to_string(i)}});
    return nlohmann::json{{"code", 0}, {"apps", apps}}.dump();
}

class BenchModule : public QANJSAPIModule {
  public:
    static std::string moduleName() { return "bench"; }
    static void declarePageMethods(QANJSAPIPageMethods<BenchModule>& methods) {
        methods.add("Json", [](BenchModule& m, const nlohmann::json&, const std::string& id) {
            static const std::string text = payload();
            m.sendCallback(id, text);
        });
    }
};

constexpr const char* kPage = R"HTML(<!doctype html><html><head><meta charset="utf-8"><script>
var pending = {}, next = 1;
window.macQANJsbridgeCallback = function (id, code, result) {
  var done = pending[id]; delete pending[id]; if (done) done(result);
};
function bridge() {
  return new Promise(function (resolve) {
    var id = 'b' + (next++); pending[id] = resolve;
    window.webkit.messageHandlers.macQANJsbridge.postMessage(
      JSON.stringify({name: 'bench.Json', params: [], callbackId: id}));
  });
}
function viaFetch() { return fetch('/data.json', {cache: 'no-store'}).then(function (r) { return r.text(); }); }
window.runBatch = async function (kind, n) {
  var call = kind === 'bridge' ? bridge : viaFetch, samples = [], start = performance.now();
  for (var i = 0; i < n; i++) {
    var t0 = performance.now(), text = await call();
    samples.push(performance.now() - t0);
    if (text.length < 10) throw new Error('short answer');
  }
  window.batch = {samples: samples, total: performance.now() - start};
};
</script></head><body>bench</body></html>)HTML";

struct Run {
    QANWKWebView* view = nullptr;
    std::vector<int64_t> samplesNs[2];  // bridge, fetch
};
Run* run = nullptr;

QVariant evaluate(const QString& script) {
    QVariant result;
    bool done = false;
    QEventLoop loop;
    run->view->page()->runJavaScript(script, QWebEngineScript::MainWorld,
                                     [&](const QVariant& value) {
                                         result = value;
                                         done = true;
                                         loop.quit();
                                     });
    if (!done) loop.exec();
    return result;
}

// Runs one batch in the page; the batch's wall time in seconds, or a negative value on failure.
double batch(int kind) {
    evaluate(QStringLiteral("window.batch = null; runBatch('%1', %2).catch(function (e) {"
                            " window.batch = {error: String(e)}; })")
                 .arg(kind == 0 ? "bridge" : "fetch")
                 .arg(kBatch));
    for (int waited = 0; waited < 60000; waited += 2) {
        const QVariantMap result = evaluate(QStringLiteral("window.batch")).toMap();
        if (result.contains("error")) return -1;
        if (result.contains("samples")) {
            for (const QVariant& ms : result["samples"].toList())
                run->samplesNs[kind].push_back(static_cast<int64_t>(ms.toDouble() * 1e6));
            return result["total"].toDouble() / 1000.0;
        }
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return -1;
}

void BM_RoundTrip(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double seconds = batch(kind);
        if (seconds < 0) {
            state.SkipWithError("the page's batch failed");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    state.SetLabel(kind == 0 ? "bridge" : "fetch from loopback Boost.Beast");
}
BENCHMARK(BM_RoundTrip)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void setPrivateHome(const std::filesystem::path& root) {
    for (const char* folder : {"home", "run", "tmp"})
        std::filesystem::create_directories(root / folder);
    setenv("HOME", (root / "home").c_str(), 1);
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        unsetenv(name);
    setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    qan::bench::ScratchDir scratch("webbridge");
    if (!scratch.ok()) return 1;
    setPrivateHome(scratch.path());
    // The bridge logs every call, as in the product: into a log file of the scratch folder.
    QANMacLog::setupIsRelease(true, "webbridge_bench", "", QANMacLogLevelInfo, false);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu", 0);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    QANJSAPIManager::registerModuleClass<BenchModule>();
    corvex::testing::FakeBackend server;
    server.setRecording(false);
    server.setReply("/data.json", {.body = payload()});
    server.setReply("/page.html",
                    {.headers = {{"Content-Type", "text/html; charset=utf-8"}}, .body = kPage});
    QANWebViewSettings settings = QANWebViewSettings::defaults();
    settings.loopbackHost = server.hostPort();
    QANWebViewSettings::install(settings);

    Run state;
    run = &state;
    auto* view = new QANWKWebView(QANWKWebViewConfig::initWithProcess("appstore", "bench"));
    state.view = view;
    QEventLoop loaded;
    QObject::connect(view, &QANWKWebView::pageLoadFinished, &loaded, &QEventLoop::quit);
    view->loadRequest(QUrl(QString::fromStdString(server.baseUrl() + "/page.html")), "bench");
    loaded.exec();
    batch(0);  // warm both paths up
    batch(1);
    state.samplesNs[0].clear();
    state.samplesNs[1].clear();

    benchmark::RunSpecifiedBenchmarks();

    using qan::bench::FormatNumber;
    using qan::bench::Percentile;
    qan::bench::TextTable table({"path", "calls", "p50 us", "p99 us"});
    for (int kind = 0; kind < 2; ++kind) {
        const auto& ns = state.samplesNs[kind];
        table.addRow({kind == 0 ? "bridge" : "fetch", std::to_string(ns.size()),
                      FormatNumber(Percentile(ns, 0.50) / 1000.0, 1),
                      FormatNumber(Percentile(ns, 0.99) / 1000.0, 1)});
    }
    table.print(std::cout);
    const double bridge = Percentile(state.samplesNs[0], 0.50);
    const double fetch = Percentile(state.samplesNs[1], 0.50);
    std::cout << "bridge p50 / fetch p50 = " << (fetch > 0 ? bridge / fetch : 0.0)
              << " (goal: at most 0.5)\n";
    delete view;
    benchmark::Shutdown();
    return 0;
}
