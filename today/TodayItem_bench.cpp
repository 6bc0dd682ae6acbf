// The Today item's reload and paint against one frame (16 ms), with the cost of a bare
// QImage fill of the same size beside them as the floor.
#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <QImage>

#include <fstream>

#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "shared/testing/NewYorkDevice.h"
#include "today/TodayConditionTable.h"
#include "today/TodayItem.h"

namespace {

using namespace tripora;

// Everything the benchmarks share is built once: a GUI application, a seeded New York device with
// a forecast applied to it, and an item refreshed until it has a snapshot and a settled height.
struct Fixture {
    Fixture() {
        // The offscreen platform lets QGuiApplication start on a machine without a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static, because QGuiApplication keeps the argc and argv it is given and uses them for as
        // long as it lives.
        static int argc = 1;
        static char name[] = "today_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
        // Seeding reports trouble as a non-empty text. A benchmark has no assertions, so any
        // failed step aborts rather than timing a broken item.
        if (!testing::seedNewYorkDevice(device.path(), clock).empty()) std::abort();
        // A forecast of today: three columns with their pictures, as the item mostly shows.
        const auto feed = device.path() / "norvane.fcs";
        std::ofstream(feed) << "header\nUSNY0996|FRI|41|30|300|SAT|42|31|1900|SUN|43|32|3000|MON|44|33|400|"
                               "TUE|45|34|600|\n";
        // The device tool applies the feed at the pinned time. This runs in a separate process, so
        // its exit code is the only sign of success.
        const auto applied =
            testing::runProcess({testing::builtProgram("tools/device/tripora-device").string(), "--device",
                                 device.path().string(), "apply-feed", feed.string()},
                                {testing::kNewYorkPinnedTime});
        if (applied.exitCode != 0) std::abort();
        today::TodayItem::Setup setup;
        setup.deviceDir = device.path();
        setup.libraryDir = device.path();
        setup.utc = utc;
        setup.conditions = &today::todayConditionTable();
        item = std::make_unique<today::TodayItem>(std::move(setup));
        // The first refresh measures the height without fonts and then builds them. The second
        // refresh takes the height from the fonts, so record.height ends at the item's real
        // height, which BM_TodayPaint uses.
        item->refresh(record);
        item->refresh(record);
        // The reload benchmark would mean little if the forecast were empty, so the fixture
        // insists on the three columns the item mostly shows.
        if (item->snapshot()->forecast.days != 3) std::abort();
    }
    // Declared first, so it is destroyed last, after the item and its fonts and images are gone.
    std::unique_ptr<QGuiApplication> app;
    testing::ScopedDevice device;
    std::shared_ptr<platform::FixedUtcSource> utc =
        std::make_shared<platform::FixedUtcSource>(testing::kNewYorkFridayNoonUtc * 1000);
    platform::DeviceClock clock{device.path(), utc};
    std::unique_ptr<today::TodayItem> item;
    TpTodayListItem record{TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
};

// A function-local static, so the fixture is built on first use by whichever benchmark runs first,
// and then shared.
Fixture& fixture() {
    static Fixture f;
    return f;
}

// clockUpdate reloads when a reload was asked for, so each iteration times one full reload of the
// snapshot.
void BM_TodayReload(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        f.item->requestReload();
        benchmark::DoNotOptimize(f.item->clockUpdate());
    }
}
BENCHMARK(BM_TodayReload)->Unit(benchmark::kMillisecond);

void BM_TodayPaint(benchmark::State& state) {
    auto& f = fixture();
    // Width 240 matches the item's default screenWidth; the height is the one the fixture's two
    // refreshes settled on.
    QImage image(240, f.record.height, QImage::Format_ARGB32_Premultiplied);
    TpTodayPaintTarget target{image.bits(), image.width(), image.height(),
                              static_cast<int32_t>(image.bytesPerLine()), 1};
    // Each paint draws off-screen first and then copies into the target, so both steps are timed.
    for (auto _ : state) f.item->paint(target);
}
BENCHMARK(BM_TodayPaint)->Unit(benchmark::kMillisecond);

void BM_FloorFillOfTheSameImage(benchmark::State& state) {
    auto& f = fixture();
    QImage image(240, f.record.height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        // Keeps the compiler from dropping a fill whose result is never read.
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_FloorFillOfTheSameImage)->Unit(benchmark::kMillisecond);

}  // namespace
