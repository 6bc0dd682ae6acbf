// A whole `tripora-sync run` (the program started, the providers found through the
// registries and loaded, both files fetched from a real local content server, the feed
// decompressed, both objects delivered and applied, "LastUpdate" saved) side by side in
// one run with its floor: the same two files fetched with libcurl alone, the feed
// gunzipped with zlib, and the same two applies on the same device. The two alternate,
// so a busy moment of the machine falls on both alike.
//
// The store pauses 200 ms after listing its first item, as the sync manager expects of
// it; the counters give the run with and without that pause beside the floor, and the
// same connection made inside this process by a provider loaded once.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "device/SyncApply.h"
#include "hosts/sync/DesktopProvider.h"
#include "hosts/sync/HostNotify.h"
#include "hosts/sync/SyncConnection.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/text/Utf.h"
#include "platform/time/DeviceClock.h"

namespace {

using namespace tripora;
using Clock = std::chrono::steady_clock;

constexpr double kMandatedPauseMs = 200;

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

std::string curlGet(const std::string& url) {
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "ZAVER 4.0");
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    return body;
}

std::string gunzip(const std::string& data) {
    z_stream z{};
    inflateInit2(&z, 16 + MAX_WBITS);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::string out;
    char buffer[65536];
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
    }
    inflateEnd(&z);
    return out;
}

void BM_WholeRunBesideCurlAndApplies(benchmark::State& state) {
    testing::TempDir content, desktop, device;
    const auto tool = [](const char* path) { return testing::builtProgram(path).string(); };
    testing::runProcess({tool("tools/content/tripora-content"), "generate", content.path().string()});
    testing::runProcess({tool("tools/device/tripora-device"), "--device", device.path().string(), "init"});
    const std::string rates = readFile(content.path() / "currency.dat");
    const std::string feedGz = readFile(content.path() / "norvane.fcs.gz");

    testing::LocalHttpServer server;
    server.server().Get(
        "/content/tripora/currencies/currency.dat",
        [&](const httplib::Request&, httplib::Response& res) { res.set_content(rates, "text/plain"); });
    server.server().Get("/content/tripora/weather/norvane.fcs.gz",
                        [&](const httplib::Request&, httplib::Response& res) {
                            res.set_content(feedGz, "application/gzip");
                        });
    server.start();

    const std::vector<std::string> env = {"TRIPORA_CONTENT_BASE=" + server.base()};
    const auto sync = [&](const char* command) {
        return testing::runProcess({tool("hosts/sync/tripora-sync"), command, "--desktop",
                                    desktop.path().string(), "--device", device.path().string()},
                                   env);
    };
    if (sync("register").exitCode != 0 || sync("run").exitCode != 0) {
        state.SkipWithError("tripora-sync register/run failed");
        return;
    }
    // Every connection is due: "UpdatePeriod" 3 under the device's partnership key.
    {
        auto hive = platform::RegistryHive::open(desktop.path() / "registry.db", nullptr);
        platform::RegKey profiles, profile, partner, settings;
        std::vector<std::u16string> names;
        hive->openKey(platform::RegRoot::LocalMachine,
                      u"Software\\Microsoft\\Windows CE Services\\Profiles\\Default", &profile);
        profile.subkeys(&names);
        profile.openSubkey(names.at(0), &partner);
        partner.createSubkey(u"Services\\Synchronization\\Objects\\Tripora\\Settings", &settings);
        settings.setDword(u"UpdatePeriod", 3);
    }

    // With range 1, the same connection inside this process: the provider loaded once, as
    // a resident sync manager keeps it, so the program's start and the libraries' loading
    // drop out. With range 2, the two take turns on the same device: the program's stores
    // and this process's, open all along, share the files.
    const bool alternate = state.range(0) == 2;
    bool inProcess = state.range(0) >= 1;
    platform::setDesktopDirectory(desktop.path());
    platform::setDeviceDirectory(device.path());
    setenv("TRIPORA_CONTENT_BASE", server.base().c_str(), 1);
    sync::shareDirectoriesWithProviders();
    std::string error;
    auto desktopHive = platform::RegistryHive::desktop(&error);
    const auto registration = sync::DesktopProvider::registered(*desktopHive, &error);
    auto provider = registration ? sync::DesktopProvider::load(registration->library, &error) : nullptr;
    const std::u16string deviceId = sync::deviceIdentity(&error);
    if (inProcess && (!provider || deviceId.empty())) {
        state.SkipWithError(("the provider cannot be loaded here: " + error).c_str());
        return;
    }

    double runMs = 0, floorMs = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        if (alternate) inProcess = !inProcess;
        if (inProcess) {
            std::ostringstream out, err;
            failures +=
                sync::runConnection(*provider, registration->classId, deviceId, out, err).objectsDelivered !=
                2;
        } else {
            failures += sync("run").exitCode != 0;
        }
        const auto b = Clock::now();
        {
            const std::string r = curlGet(server.base() + "/content/tripora/currencies/currency.dat?");
            const std::string f = gunzip(curlGet(server.base() + "/content/tripora/weather/norvane.fcs.gz?"));
            auto store = platform::ObjectStore::device();
            auto hive = platform::RegistryHive::device();
            const SystemTime now = SystemTime::fromSeconds(std::time(nullptr));
            device::applySyncForecast(*store, f, now);
            device::applySyncRates(*store, *hive, r, now);
            benchmark::DoNotOptimize(store);
        }
        const auto c = Clock::now();
        runMs += std::chrono::duration<double, std::milli>(b - a).count();
        floorMs += std::chrono::duration<double, std::milli>(c - b).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["run_ms"] = runMs / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["ratio"] = runMs / floorMs;
    state.counters["run_without_pause_ms"] = runMs / n - kMandatedPauseMs;
    state.counters["ratio_without_pause"] = (runMs / n - kMandatedPauseMs) / (floorMs / n);
    state.counters["failed_runs"] = failures;
}
// 0: `tripora-sync run` as a program; 1: the connection inside this process; 2: the two in turn.
BENCHMARK(BM_WholeRunBesideCurlAndApplies)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->UseRealTime();

}  // namespace
