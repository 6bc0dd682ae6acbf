// A forecast fetch for every seeded city, from the first request to the feed written,
// against a real HTTP server on the loopback that answers at once, side by side in one
// run with its floor: the same requests (same URLs, same connection reuse, gzip) made with
// libcurl alone. The two alternate, so a busy moment of the machine falls on both alike;
// the ratio is reported.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/TimeZoneService.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ForecastFetch.h"

namespace {

using namespace tripora;
using Clock = std::chrono::steady_clock;

// The CPU time of the whole process (every thread, the server's too), in milliseconds.
double processCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string isoTime(int64_t t) {
    const time_t tt = static_cast<time_t>(t);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// A compact document from this hour: hourly for 60 hours, then six-hourly for ten days.
std::string document() {
    const int64_t start = std::time(nullptr) / 3600 * 3600;
    std::vector<int64_t> times;
    for (int64_t t = start; t < start + 60 * 3600; t += 3600) times.push_back(t);
    for (int64_t t = (start + 60 * 3600 + 21599) / 21600 * 21600; t <= start + 10 * 86400; t += 21600)
        times.push_back(t);
    std::string json = "{\"type\":\"Feature\",\"properties\":{\"meta\":{\"updated_at\":\"" + isoTime(start) +
                       "\"},\"timeseries\":[";
    const char* symbols[] = {"clearsky_day", "partlycloudy_night", "lightrain", "heavysnowshowers_day",
                             "fog"};
    for (size_t i = 0; i < times.size(); ++i) {
        char entry[512];
        const char* s = symbols[(times[i] / 7200) % 5];
        std::snprintf(
            entry, sizeof entry,
            "%s{\"time\":\"%s\",\"data\":{\"instant\":{\"details\":{\"air_pressure_at_sea_level\":1012.4,"
            "\"air_temperature\":%.1f,\"cloud_area_fraction\":64.1,\"relative_humidity\":77.2,"
            "\"wind_from_direction\":190.3,\"wind_speed\":4.2}}",
            i ? "," : "", isoTime(times[i]).c_str(), 8 + 6 * std::sin(times[i] / 13751.0));
        json += entry;
        if (i + 1 < times.size()) {
            json += std::string(",\"next_12_hours\":{\"summary\":{\"symbol_code\":\"") + s +
                    "\"},\"details\":{}}";
            if (i < 60)
                json += std::string(",\"next_1_hours\":{\"summary\":{\"symbol_code\":\"") + s +
                        "\"},\"details\":{\"precipitation_amount\":0.2}}";
            json += std::string(",\"next_6_hours\":{\"summary\":{\"symbol_code\":\"") + s +
                    "\"},\"details\":{\"precipitation_amount\":1.1}}";
        }
        json += "}}";
    }
    return json + "]}}";
}

struct Setup {
    tripora::testing::TempDir dir;
    tripora::testing::LocalHttpServer server;
    std::string body = document();
    std::string packed = content::gzip(body);
    std::vector<std::string> urls;
    content::ForecastFetchOptions options;

    Setup() {
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        server.server().set_tcp_nodelay(true);
        // Answers at once: the document is compressed beforehand, as a service's cache
        // holds it (a type the test server does not compress again).
        server.server().Get("/compact", [this](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content(packed, "application/geo+json");
        });
        server.start();
        options.url = server.base() + "/compact";
        options.outDir = dir.path() / "content";
        options.cacheDir = dir.path() / "cache";
        options.userAgent = "tripora-content-bench/1.0 bench@example.org";
        options.requestsPerSecond = 0;
        options.cities = content::seedForecastCities();
        for (const auto& c : options.cities) {
            char query[64];
            std::snprintf(query, sizeof query, "?lat=%.2f&lon=%.2f", c.latitude / 100.0, c.longitude / 100.0);
            urls.push_back(options.url + query);
        }
    }
};

size_t append(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// The floor: the same GETs on one libcurl handle, each body into a string.
size_t curlAlone(Setup& s) {
    CURL* c = curl_easy_init();
    size_t bytes = 0;
    for (const auto& url : s.urls) {
        std::string body;
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_USERAGENT, s.options.userAgent.c_str());
        curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, append);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        if (curl_easy_perform(c) != CURLE_OK) bytes = 0;
        bytes += body.size();
    }
    curl_easy_cleanup(c);
    return bytes;
}

void BM_ForecastFetchAgainstCurlAlone(benchmark::State& state) {
    static Setup s;
    double fetchMs = 0, floorMs = 0;
    std::vector<double> ratios;
    double fetchCpu = 0, floorCpu = 0;
    for (auto _ : state) {
        const double c0 = processCpuMs();
        const auto t0 = Clock::now();
        const size_t bytes = curlAlone(s);
        const auto t1 = Clock::now();
        const double c1 = processCpuMs();
        std::ostringstream log;
        const content::FetchOutcome o = content::fetchForecasts(s.options, log);
        const auto t2 = Clock::now();
        fetchCpu += processCpuMs() - c1;
        floorCpu += c1 - c0;
        if (!o.ok || bytes < s.urls.size() * s.body.size()) {
            state.SkipWithError(("the fetch or the floor failed: " + log.str()).c_str());
            return;
        }
        const double f = std::chrono::duration<double, std::milli>(t2 - t1).count();
        const double floor = std::chrono::duration<double, std::milli>(t1 - t0).count();
        floorMs += floor;
        fetchMs += f;
        ratios.push_back(f / floor);
        state.SetIterationTime(f / 1000.0);
    }
    // Each run beside the floor run just before it: the median of these ratios is the
    // figure a busy moment of the machine moves least.
    std::sort(ratios.begin(), ratios.end());
    state.counters["median_ratio"] = ratios.empty() ? 0 : ratios[ratios.size() / 2];
    const double n = static_cast<double>(state.iterations());
    state.counters["cities"] = static_cast<double>(s.urls.size());
    state.counters["fetch_ms"] = fetchMs / n;
    state.counters["floor_ms"] = floorMs / n;
    state.counters["time_ratio"] = floorMs > 0 ? fetchMs / floorMs : 0;
    // The CPU the process spent (client, server and any helper thread), which the other
    // programs of a busy machine move little.
    state.counters["cpu_ratio"] = floorCpu > 0 ? fetchCpu / floorCpu : 0;
    state.counters["fetch_cpu_ms"] = fetchCpu / n;
    state.counters["floor_cpu_ms"] = floorCpu / n;
}
BENCHMARK(BM_ForecastFetchAgainstCurlAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// The conversion alone: one document made into five local days, for a city far from UTC.
void BM_ForecastDaysOfOneDocument(benchmark::State& state) {
    const std::string body = document();
    content::ForecastCity city{"Auckland", "NZXX0001", -3685, 17476, 290};
    const content::BiasAt biasAt = [](uint16_t zone, int64_t utc) {
        return platform::TimeZoneService::system().biasAt(zone, utc);
    };
    const int64_t now = std::time(nullptr);
    for (auto _ : state) {
        std::string error;
        auto days = content::forecastDays(body, city, now, biasAt, &error);
        if (!days) state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(days);
    }
}
BENCHMARK(BM_ForecastDaysOfOneDocument)->Unit(benchmark::kMicrosecond);

}  // namespace
