// The window tree file as it grows: one publish and one unpublish of a window beside N
// others (each rewrites the whole file, so the cost should grow linearly with N), and
// the unpublishing of a chain of N windows at its root (one rewrite, linear in N).
#include <benchmark/benchmark.h>

#include "platform/device/DeviceDirectory.h"
#include "platform/testing/TestSupport.h"
#include "platform/windows/WindowBus.h"

namespace {

using namespace tripora::platform;

const WindowBus::Handler kHandler = [](uint32_t, uint64_t, int64_t) { return int64_t{0}; };

void BM_RewriteBesideWindows(benchmark::State& state) {
    tripora::testing::TempDir device;
    {
        auto bus = WindowBus::forDevice(device.path());
        for (int64_t i = 0; i < state.range(0); ++i)
            bus->publish("Window", kDesktopWindow, "/opt/tripora/Tripora.exe", kHandler);
        for (auto _ : state) {
            const WindowId id = bus->publish("Extra", kDesktopWindow, "/opt/tripora/Tripora.exe", kHandler);
            if (id == kNoWindow) state.SkipWithError("publish failed");
            bus->unpublish(id);
        }
        state.SetComplexityN(state.range(0));
    }
    releaseSharedInDirectory(device.path());
}
BENCHMARK(BM_RewriteBesideWindows)->RangeMultiplier(4)->Range(16, 4096)->Complexity(benchmark::oN);

void BM_UnpublishChain(benchmark::State& state) {
    tripora::testing::TempDir device;
    {
        auto bus = WindowBus::forDevice(device.path());
        for (auto _ : state) {
            state.PauseTiming();
            WindowId parent = kDesktopWindow, root = kNoWindow;
            for (int64_t i = 0; i < state.range(0); ++i) {
                parent = bus->publish("C", parent, "/p", kHandler);
                if (root == kNoWindow) root = parent;
            }
            state.ResumeTiming();
            bus->unpublish(root);
        }
        state.SetComplexityN(state.range(0));
    }
    releaseSharedInDirectory(device.path());
}
BENCHMARK(BM_UnpublishChain)->RangeMultiplier(4)->Range(16, 1024)->Iterations(20)->Complexity(benchmark::oN);

}  // namespace
