// Start-up of the whole program against an empty Qt Widgets window of the same size, the
// floor: time from process start to the first painted frame on a seeded device, and the
// peak memory until then, each side by side with the floor's in one run and as ratios.
// Beside them the same window drawing one line of text: what any first screen with words
// on it pays at least (the font configuration, a font, the shaper and the rasteriser),
// and the program's ratios to that.
// Also the peak memory after visiting all seven tabs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/testing/TestSupport.h"

namespace {

using tripora::testing::builtProgram;
using tripora::testing::runProcess;

const std::vector<std::string> kEnv = {"QT_QPA_PLATFORM=offscreen"};

long long valueAfter(const std::string& out, const std::string& key) {
    const auto at = out.find(key + " ");
    return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + key.size() + 1);
}

struct Device {
    tripora::testing::TempDir dir;
    Device() {
        // Seeded once, with London as the home city and the device in its zone, as the
        // first start leaves a device: the measured starts find everything in place.
        const std::string tool = builtProgram("tools/device/tripora-device").string();
        const std::string path = dir.path().string();
        runProcess({tool, "--device", path, "init"});
        const std::string cities = runProcess({tool, "--device", path, "db", "dump", "TpCity"}).out;
        const auto london = cities.rfind("{\"id\":", cities.find("\"London\""));
        const std::string id = std::to_string(std::atol(cities.c_str() + london + 6));
        runProcess({tool, "--device", path, "reg", "set", "Software\\Norvane\\Tripora\\Clocks\\City", "City1",
                    "--dword", id});
        runProcess({tool, "--device", path, "set-zone", "85"});
    }
};

struct Start {
    double ms = 0;
    long long peakKb = 0;
    std::string error;
};

// Starts a program that ends after its first frame; the time runs from just before the
// start to the moment the program says its first frame was done (both on the monotonic
// clock), so nothing it does after that frame counts.
Start startToFirstPaint(const std::vector<std::string>& args) {
    const auto began = std::chrono::steady_clock::now().time_since_epoch();
    const auto r = runProcess(args, kEnv);
    const long long painted = valueAfter(r.out, "first-paint-ns");
    if (r.exitCode != 0 || painted < 0) return {0, 0, r.err.empty() ? "no first paint reported" : r.err};
    const auto beganNs = std::chrono::duration_cast<std::chrono::nanoseconds>(began).count();
    return {static_cast<double>(painted - beganNs) / 1e6, valueAfter(r.out, "peak-kb"), {}};
}

void BM_StartToFirstPaintAgainstEmptyWindow(benchmark::State& state) {
    static Device device;
    const std::vector<std::string> program = {builtProgram("app/tripora").string(), "--device",
                                              device.dir.path().string(), "--exit-after-first-paint"};
    const std::vector<std::string> floor = {builtProgram("app/qt_floor").string()};
    const std::vector<std::string> textFloor = {builtProgram("app/qt_floor").string(), "--text"};
    double programMs = 0, floorMs = 0, textMs = 0;
    long long programKb = 0, floorKb = 0, textKb = 0;
    for (auto _ : state) {
        // Taking turns, so that a busy moment of the machine falls on all alike.
        const Start f = startToFirstPaint(floor);
        const Start t = startToFirstPaint(textFloor);
        const Start p = startToFirstPaint(program);
        if (!f.error.empty() || !t.error.empty() || !p.error.empty()) {
            state.SkipWithError((f.error + t.error + p.error).c_str());
            return;
        }
        state.SetIterationTime(p.ms / 1000.0);
        programMs += p.ms;
        floorMs += f.ms;
        textMs += t.ms;
        programKb = std::max(programKb, p.peakKb);
        floorKb = std::max(floorKb, f.peakKb);
        textKb = std::max(textKb, t.peakKb);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["tripora_ms"] = programMs / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["time_ratio"] = floorMs > 0 ? programMs / floorMs : 0;
    state.counters["tripora_peak_kb"] = static_cast<double>(programKb);
    state.counters["floor_peak_kb"] = static_cast<double>(floorKb);
    state.counters["memory_ratio"] = floorKb > 0 ? static_cast<double>(programKb) / static_cast<double>(floorKb) : 0;
    state.counters["text_floor_ms"] = textMs / n;
    state.counters["text_floor_peak_kb"] = static_cast<double>(textKb);
    state.counters["time_ratio_to_text"] = textMs > 0 ? programMs / textMs : 0;
    state.counters["memory_ratio_to_text"] =
        textKb > 0 ? static_cast<double>(programKb) / static_cast<double>(textKb) : 0;
}
BENCHMARK(BM_StartToFirstPaintAgainstEmptyWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

void BM_TriporaVisitAllTabs(benchmark::State& state) {
    static Device device;
    long long peak = 0;
    for (auto _ : state) {
        const auto r = runProcess(
            {builtProgram("app/tripora").string(), "--device", device.dir.path().string(), "--visit-all-tabs"}, kEnv);
        if (r.exitCode != 0) state.SkipWithError(r.err.c_str());
        peak = valueAfter(r.out, "peak-kb");
    }
    state.counters["peak_kb"] = static_cast<double>(peak);
}
BENCHMARK(BM_TriporaVisitAllTabs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
