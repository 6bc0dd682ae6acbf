// The Map tab's drawing, each beside its floor in one run: copying the day picture alone
// (the least any redraw does), one shading of the night side (the terminator traced and
// the night bands copied onto that copy), and one full redraw of the map window by the
// view (day picture, night side, city dots, marker) with its painting into a pixmap.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>
#include <memory>

#include "app/core/CTriporaDoc.h"
#include "app/map/CMapView.h"
#include "app/map/MapPictures.h"
#include "app/map/SunGeometry.h"
#include "platform/testing/TestSupport.h"

namespace {

using namespace tripora;

constexpr int64_t kJan15Noon = 1800014400;

QApplication& app() {
    static int argc = 1;
    static char name[] = "map_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication a(argc, argv);
    return a;
}

void BM_FloorCopyDayPicture(benchmark::State& state) {
    const QImage day = mapDayPicture();
    for (auto _ : state) {
        QImage copy = day.copy();
        benchmark::DoNotOptimize(copy.bits());
    }
}
BENCHMARK(BM_FloorCopyDayPicture);

void BM_ShadeNightSide(benchmark::State& state) {
    const QImage day = mapDayPicture(), night = mapNightPicture();
    int64_t t = kJan15Noon;
    for (auto _ : state) {
        QImage map = day.copy();
        const NightShading shading(sunPositionAt(sunInstantOf(t)), kMapWidth, kMapHeight);
        copyNightSide(map, night, shading);
        benchmark::DoNotOptimize(map.bits());
        t += 61;
    }
}
BENCHMARK(BM_ShadeNightSide);

void BM_FullMapRedraw(benchmark::State& state) {
    app();
    tripora::testing::ScopedDevice device;
    CTriporaDoc doc(platform::ObjectStore::device());
    doc.onNewDocument();
    auto source = std::make_shared<platform::FixedUtcSource>(kJan15Noon * 1000);
    CMapView view(doc, nullptr, source);
    view.resize(240, 271);
    view.onActivate(true);
    view.onActivate(false);
    QPixmap target(240, 140);
    for (auto _ : state) {
        view.redrawMap();
        view.render(&target, QPoint(), QRegion(CMapView::kMapArea));
        benchmark::DoNotOptimize(target.cacheKey());
    }
}
BENCHMARK(BM_FullMapRedraw);

}  // namespace
