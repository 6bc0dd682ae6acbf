// Start-up of the whole program against an empty Qt Widgets window, the floor: time
// from process start to the first painted frame on a seeded device, and peak memory
// after the first paint and after visiting all seven tabs.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/testing/TestSupport.h"

namespace {

using tripora::testing::builtProgram;
using tripora::testing::runProcess;

const std::vector<std::string> kEnv = {"QT_QPA_PLATFORM=offscreen"};

long peakKb(const std::string& out) {
    const auto at = out.find("peak-kb ");
    return at == std::string::npos ? -1 : std::atol(out.c_str() + at + 8);
}

struct Device {
    tripora::testing::TempDir dir;
    Device() {
        // Seed it once, with a home city: the measured starts find everything in place.
        const std::string tool = builtProgram("tools/device/tripora-device").string();
        runProcess({tool, "--device", dir.path().string(), "init"});
        runProcess({tool, "--device", dir.path().string(), "reg", "set", "Software\\Norvane\\Tripora\\Clocks\\City",
                    "City1", "--dword", "1"});
    }
};

void run(benchmark::State& state, std::vector<std::string> args) {
    long peak = 0;
    for (auto _ : state) {
        const auto r = runProcess(args, kEnv);
        if (r.exitCode != 0) state.SkipWithError(r.err.c_str());
        peak = peakKb(r.out);
    }
    state.counters["peak_kb"] = static_cast<double>(peak);
}

void BM_TriporaStartToFirstPaint(benchmark::State& state) {
    static Device device;
    run(state, {builtProgram("app/tripora").string(), "--device", device.dir.path().string(), "--exit-after-first-paint"});
}
BENCHMARK(BM_TriporaStartToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TriporaVisitAllTabs(benchmark::State& state) {
    static Device device;
    run(state, {builtProgram("app/tripora").string(), "--device", device.dir.path().string(), "--visit-all-tabs"});
}
BENCHMARK(BM_TriporaVisitAllTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EmptyQtWindowFloor(benchmark::State& state) {
    run(state, {builtProgram("app/qt_floor").string()});
}
BENCHMARK(BM_EmptyQtWindowFloor)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
