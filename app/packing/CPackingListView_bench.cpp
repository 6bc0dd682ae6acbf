// The Packing List tab over 10 000 items: opening the tab (the view made, its stores
// read, the list filled and its first frame drawn) and switching the category filter
// (the list refilled and drawn again), each side by side in one run with the floor,
// reading the same records straight from the store.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>

#include <QApplication>
#include <QPixmap>

#include "app/core/CTriporaDoc.h"
#include "app/core/CategoryStore.h"
#include "app/packing/CPackingListView.h"
#include "app/packing/PackingItemStore.h"
#include "app/packing/PackingRowModel.h"
#include "app/packing/PackingSeed.h"
#include "platform/testing/TestSupport.h"

namespace {

using namespace tripora;
using Clock = std::chrono::steady_clock;

constexpr int kItems = 10000;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A device whose packing list holds 10 000 items over the eight categories and none,
// a fifth of them in My List.
struct Device {
    tripora::testing::ScopedDevice dir;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    std::unique_ptr<CTriporaDoc> doc;
    std::vector<platform::RecordId> categories;

    Device() {
        doc = std::make_unique<CTriporaDoc>(store);
        doc->onNewDocument();
        CategoryStore c;
        c.openOrCreate(store, kPackingCategoryDatabase, kPackingDatabaseType, 265);
        categories = c.idsInOrder();
        PackingItemStore items;
        items.open(store);
        std::vector<platform::RecordId> seeded;
        items.forEach([&](const PackingItem& i) { seeded.push_back(i.id); });
        std::mt19937 random(20261213);
        platform::ObjectStore::Transaction tx(*store);
        for (auto id : seeded) items.remove(id);
        const char* const words[] = {"socks",     "Charger", "adapter", "Map",
                                     "sun cream", "Tickets", "pills",   "Book"};
        for (int n = 0; n < kItems; ++n) {
            PackingItem item;
            const auto pick = random() % (categories.size() + 1);
            item.category = pick < categories.size() ? categories[pick] : kNoCategoryId;
            item.inMyList = random() % 5 == 0;
            item.packed = item.inMyList && random() % 2 == 0;
            const std::string text =
                std::string(words[random() % 8]) + " " + std::to_string(random() % 100000);
            item.description.assign(text.begin(), text.end());
            items.add(item);
        }
        tx.commit();
    }
};

Device& device() {
    static Device d;
    return d;
}

// The floor: every record read straight from the store, in its sort order.
double readStraightFromTheStore(Device& d, size_t* count) {
    const auto start = Clock::now();
    platform::Database db;
    const platform::SortSpec byDescription{platform::PropKind::String, kPropItemDescription,
                                           platform::kSortGeneric};
    db.open(d.store, kPackingListDatabase, &byDescription);
    platform::Record record;
    size_t n = 0;
    // In one transaction, the fastest way the store reads a whole database.
    platform::ObjectStore::Transaction tx(*d.store);
    for (auto id = db.seekToIndex(0); id; id = db.seekNext()) {
        if (db.readCurrent(record)) ++n;
    }
    tx.commit();
    benchmark::DoNotOptimize(record);
    *count = n;
    return msSince(start);
}

void report(benchmark::State& state, double viewMs, double floorMs) {
    const double n = static_cast<double>(state.iterations());
    state.counters["view_ms"] = viewMs / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["time_ratio"] = floorMs > 0 ? viewMs / floorMs : 0;
}

void BM_OpenTheTabAgainstReadingTheStore(benchmark::State& state) {
    Device& d = device();
    QPixmap frame(240, 274);
    double viewMs = 0, floorMs = 0;
    for (auto _ : state) {
        size_t records = 0;
        floorMs += readStraightFromTheStore(d, &records);
        const auto start = Clock::now();
        auto view = std::make_unique<CPackingListView>(*d.doc, nullptr);
        view->resize(240, 274);
        view->onInitialUpdate();
        view->render(&frame);
        const double ms = msSince(start);
        viewMs += ms;
        state.SetIterationTime(ms / 1000.0);
        if (records != kItems || view->rows().rowCount() != kItems) {
            state.SkipWithError("the list does not hold every item");
            return;
        }
    }
    report(state, viewMs, floorMs);
}
BENCHMARK(BM_OpenTheTabAgainstReadingTheStore)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(30);

void BM_SwitchTheCategoryAgainstReadingTheStore(benchmark::State& state) {
    Device& d = device();
    QPixmap frame(240, 274);
    auto view = std::make_unique<CPackingListView>(*d.doc, nullptr);
    view->resize(240, 274);
    view->onInitialUpdate();
    view->render(&frame);
    // Round the drop-down: each category, no category, all.
    std::vector<platform::RecordId> choices = d.categories;
    choices.push_back(kNoCategoryId);
    choices.push_back(kAllCategoriesId);
    size_t next = 0;
    double viewMs = 0, floorMs = 0;
    for (auto _ : state) {
        size_t records = 0;
        floorMs += readStraightFromTheStore(d, &records);
        const auto start = Clock::now();
        view->chooseCategory(choices[next++ % choices.size()]);
        view->render(&frame);
        const double ms = msSince(start);
        viewMs += ms;
        state.SetIterationTime(ms / 1000.0);
    }
    report(state, viewMs, floorMs);
}
BENCHMARK(BM_SwitchTheCategoryAgainstReadingTheStore)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
