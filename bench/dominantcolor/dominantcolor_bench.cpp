// The dominant colour of a photo-sized (4000 x 3000) and an icon-sized (200 x 200) image:
// computed from scratch ("cold": the colour caches emptied before each run) and answered from
// the image's kept colour ("cached"), next to what Qt's own smooth scale of the same image to
// one pixel costs (the usual cheap way to an average colour).
//
//   dominantcolor_bench [--benchmark_filter=...]
//
// Goals: cold within 2x of Qt's scale, cached at least 50x faster than it.

#include <cstdint>

#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>

#include "StorvaneImageUtils/QANImageColors.h"

namespace {

// A photo-like image: smooth colour areas with fine noise, opaque.
QImage photo(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = static_cast<int>(seed >> 28);
            line[x] = qRgb((x * 255 / width + noise) & 0xFF, (y * 255 / height + noise) & 0xFF,
                           (96 + noise * 4) & 0xFF);
        }
    }
    return image;
}

const QImage& imageOf(int64_t side) {
    static const QImage big = photo(4000, 3000);
    static const QImage small = photo(200, 200);
    return side == 4000 ? big : small;
}

void args(benchmark::internal::Benchmark* b) {
    b->Arg(4000)->Arg(200)->Unit(benchmark::kMicrosecond);
}

void BM_DominantColorCold(benchmark::State& state) {
    const QImage& image = imageOf(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        QANImageColors::clearCaches();
        state.ResumeTiming();
        benchmark::DoNotOptimize(QANImageColors::dominantColor(image));
    }
}
BENCHMARK(BM_DominantColorCold)->Apply(args);

void BM_DominantColorCached(benchmark::State& state) {
    const QImage& image = imageOf(state.range(0));
    QANImageColors::clearCaches();
    QANImageColors::dominantColor(image);
    for (auto _ : state) benchmark::DoNotOptimize(QANImageColors::dominantColor(image));
}
BENCHMARK(BM_DominantColorCached)->Apply(args);

void BM_QtSmoothScaleToOnePixel(benchmark::State& state) {
    const QImage& image = imageOf(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            image.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixel(0, 0));
    }
}
BENCHMARK(BM_QtSmoothScaleToOnePixel)->Apply(args);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
