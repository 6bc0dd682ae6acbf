// A forecast update with a feed for every seeded city, from the call to the store
// written, against a real HTTP server on the loopback, side by side in one run with its
// floor: the same file fetched with libcurl alone plus applying it to the store. The two
// alternate, so a busy moment of the machine falls on both alike; the ratio is reported.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>

#include "app/core/CTriporaDoc.h"
#include "shared/SettingsKey.h"
#include "app/online/UpdateFlow.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"
#include "tools/content/ContentGenerator.h"

namespace {

using namespace tripora;
using Clock = std::chrono::steady_clock;

struct Setup {
    tripora::testing::ScopedDevice device;
    std::shared_ptr<platform::ObjectStore> store = platform::ObjectStore::device();
    CTriporaDoc doc{store};
    tripora::testing::LocalHttpServer server;
    std::string feed;
    UpdateSettings settings;
    std::string url;

    Setup() {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        doc.onNewDocument();
        const auto today = SystemTime::fromSeconds(platform::DeviceClock::forDevice().localSeconds());
        feed = content::generateFeed({today.year, today.month, today.day});
        server.server().Get(
            "/content/tripora/weather/norvane.fcs",
            [this](const httplib::Request&, httplib::Response& res) { res.set_content(feed, "text/plain"); });
        server.start();
        settings.content = ContentLocation::make(server.base(), kDefaultMirrorHost, kDefaultWebHost, nullptr);
        settings.notifyToday = false;
        url = server.base() + kFeedPath;
        // The service check is not due: the update is the feed alone.
        const auto later =
            SystemTime::fromSeconds(platform::DeviceClock::forDevice().localSeconds() + 86400).toBytes();
        SettingsKey(kApplicationKey).writeBytes(u"Smsnc", later.data(), 16);
    }
};

size_t append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The floor: one libcurl GET into a string, then the feed applied to TpWeather.
int curlFetchAndApply(Setup& s) {
    std::string body;
    CURL* c = curl_easy_init();
    curl_easy_setopt(c, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    const CURLcode rc = curl_easy_perform(c);
    curl_easy_cleanup(c);
    if (rc != CURLE_OK) return -1;
    WeatherStore weather(s.store);
    SystemTime today = SystemTime::fromSeconds(platform::DeviceClock::forDevice().localSeconds());
    today.hour = today.minute = today.second = today.milliseconds = 0;
    return applyForecastFeed(weather, body, today).refreshed;
}

void BM_ForecastUpdateAgainstCurlPlusApply(benchmark::State& state) {
    static Setup s;
    double updateMs = 0, floorMs = 0;
    int refreshed = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const int floorRefreshed = curlFetchAndApply(s);
        const auto t1 = Clock::now();
        UpdateOutcome outcome;
        const bool ok = downloadForecast(s.doc, s.settings, &outcome);
        const auto t2 = Clock::now();
        if (!ok || floorRefreshed != outcome.changed) {
            state.SkipWithError("the update or the floor did not refresh the same records");
            return;
        }
        refreshed = outcome.changed;
        const double u = std::chrono::duration<double, std::milli>(t2 - t1).count();
        floorMs += std::chrono::duration<double, std::milli>(t1 - t0).count();
        updateMs += u;
        state.SetIterationTime(u / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["records"] = refreshed;
    state.counters["update_ms"] = updateMs / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["time_ratio"] = floorMs > 0 ? updateMs / floorMs : 0;
}
BENCHMARK(BM_ForecastUpdateAgainstCurlPlusApply)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(50);

}  // namespace
