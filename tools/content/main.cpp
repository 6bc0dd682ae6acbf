// tripora-content: the content server and its content.
#include <pthread.h>
#include <signal.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "shared/ContentLocation.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/ContentRefresher.h"
#include "tools/content/ContentServer.h"
#include "tools/content/ForecastFetch.h"
#include "tools/content/RatesFetch.h"

// The defaults for --ecb-url and --met-url. kUsage also splices them into its text by
// string-literal joining, so the help always shows the values set here.
#define RATES_URL "https://www.ecb.europa.eu/stats/eurofxref/eurofxref-daily.xml"
#define FORECAST_URL "https://api.met.no/weatherapi/locationforecast/2.0/compact"

namespace {

using namespace tripora::content;

// Holds the settings shared by the fetch command and by serve's --refresh. takeSourceOption fills
// it, and ratesOptions and forecastOptions turn it into per-source options. An empty userAgent,
// cacheDir or outDir means a default is used; those functions and serve resolve it later. rate
// applies to forecast requests only.
struct SourceOptions {
    std::string ecbUrl = RATES_URL;
    std::string metUrl = FORECAST_URL;
    std::string userAgent;
    std::string cacheDir;
    std::string outDir;
    double rate = 4;
};

std::string defaultUserAgent() {
    if (const char* set = std::getenv("TRIPORA_CONTENT_USER_AGENT");
        set && *set && !std::strpbrk(set, "\r\n"))
        return set;
    const char* user = std::getenv("USER");
    char host[256] = {};
    // The buffer starts zeroed and one byte less is passed, so host stays NUL-terminated even when
    // a long name is truncated.
    if (::gethostname(host, sizeof host - 1) != 0) std::strcpy(host, "localhost");
    return std::string("tripora-content/1.0 ") + (user && *user ? user : "user") + "@" + host;
}

// Only absolute paths are taken from XDG_CACHE_HOME or HOME. A relative or unset value gives an
// empty string, which ratesOptions and forecastOptions turn into OUT/.cache.
std::string defaultCacheDir() {
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/tripora-content";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.cache/tripora-content";
    return {};
}

// Takes a source option at options[i] (and its value); 1 when taken, 0 when it is not a
// source option, -1 (with a message on stderr) when its value is bad.
int takeSourceOption(const std::vector<std::string>& options, size_t& i, SourceOptions* out,
                     std::string* error) {
    const std::string& name = options[i];
    if (name != "--ecb-url" && name != "--met-url" && name != "--user-agent" && name != "--cache" &&
        name != "--out" && name != "--rate")
        return 0;
    // An empty next argument counts as a missing value, so "--out ''" is refused rather than
    // falling back to a default.
    if (i + 1 >= options.size() || options[i + 1].empty()) {
        *error = name + " needs a value";
        return -1;
    }
    // i is moved onto the value here, so the caller's loop increment then moves past it to the
    // next option.
    const std::string& value = options[++i];
    if (name == "--ecb-url" || name == "--met-url") {
        if (value.rfind("http://", 0) != 0 && value.rfind("https://", 0) != 0) {
            *error = "not an http or https URL: '" + value + "'";
            return -1;
        }
        (name == "--ecb-url" ? out->ecbUrl : out->metUrl) = value;
    } else if (name == "--user-agent") {
        if (value.find_first_of("\r\n") != std::string::npos) {
            *error = "a user agent is one line";
            return -1;
        }
        out->userAgent = value;
    } else if (name == "--cache") {
        out->cacheDir = value;
    } else if (name == "--out") {
        out->outDir = value;
    } else {
        char* end = nullptr;
        const double rate = std::strtod(value.c_str(), &end);
        // The whole text must parse, and !(rate >= 0) also refuses NaN. For example "4" gives 4,
        // "4x" stops at 'x' and is refused, and "150" is above 100 and refused. 0 is accepted and
        // means no pause.
        if (*end != '\0' || !(rate >= 0) || rate > 100) {
            *error = "not a request rate (0 to 100 a second): '" + value + "'";
            return -1;
        }
        out->rate = rate;
    }
    return 1;
}

// Without --cache or a usable default, the cache sits in OUT/.cache, and an empty user agent
// becomes defaultUserAgent(). The request rate is not copied because only forecasts use it.
RatesFetchOptions ratesOptions(const SourceOptions& s) {
    RatesFetchOptions o;
    o.url = s.ecbUrl;
    o.outDir = s.outDir;
    o.cacheDir =
        s.cacheDir.empty() ? std::filesystem::path(s.outDir) / ".cache" : std::filesystem::path(s.cacheDir);
    o.userAgent = s.userAgent.empty() ? defaultUserAgent() : s.userAgent;
    return o;
}

// Resolves the folders and user agent the same way as ratesOptions, and adds the request rate.
ForecastFetchOptions forecastOptions(const SourceOptions& s) {
    ForecastFetchOptions o;
    o.url = s.metUrl;
    o.outDir = s.outDir;
    o.cacheDir =
        s.cacheDir.empty() ? std::filesystem::path(s.outDir) / ".cache" : std::filesystem::path(s.cacheDir);
    o.userAgent = s.userAgent.empty() ? defaultUserAgent() : s.userAgent;
    o.requestsPerSecond = s.rate;
    return o;
}

// Accepts plain seconds, or digits followed by exactly one of s, m or h, in at most 9 characters
// so the product fits in long long. "30m" has its first non-digit at index 2, the last one, so it
// gives 30 × 60 = 1800 s and passes. "59" gives 59 s and fails the 60 s floor. "1h30" fails
// because the unit is not last, and "h" fails with no digits. *interval is written even when false
// is returned.
bool parseInterval(const std::string& text, std::chrono::seconds* interval) {
    if (text.empty() || text.size() > 9) return false;
    size_t digits = text.find_first_not_of("0123456789");
    if (digits == 0) return false;
    long long scale = 1;
    if (digits != std::string::npos) {
        if (digits != text.size() - 1) return false;
        const char unit = text.back();
        scale = unit == 's' ? 1 : unit == 'm' ? 60 : unit == 'h' ? 3600 : 0;
        if (scale == 0) return false;
    }
    *interval = std::chrono::seconds(std::stoll(text.substr(0, digits)) * scale);
    return interval->count() >= 60;
}

const char* const kUsage =
    "usage: tripora-content serve DIR [--port N] [--host ADDRESS] [--refresh INTERVAL [SOURCE OPTIONS]]\n"
    "       tripora-content generate DIR [--date YYYY-MM-DD]\n"
    "       tripora-content fetch rates|weather|all --out DIR [SOURCE OPTIONS]\n"
    "       tripora-content service [SERVE OPTIONS]\n"
    "  serve      serve the content folder DIR over HTTP (default 127.0.0.1, port 8080;\n"
    "             --port 0 takes any free port); prints 'serving DIR at URL', then one\n"
    "             line per request; stops cleanly on Ctrl-C (SIGINT) or SIGTERM\n"
    "  generate   write a content folder: forecasts for every seed city starting today\n"
    "             (or --date), its gzip form, rates for every seeded currency, and the\n"
    "             welcome and service texts\n"
    "  fetch      fill DIR from the public sources: 'rates' the European Central Bank's\n"
    "             daily euro reference rates (currency.dat), 'weather' (or 'forecasts') the\n"
    "             Norwegian Meteorological Institute's point forecasts for every seed city\n"
    "             (norvane.fcs and norvane.fcs.gz), 'all' both; a failed or partial fetch\n"
    "             keeps the files there; exit 0 when the folder holds good files from the\n"
    "             source, 1 when not\n"
    "  --refresh  while serving, fetch both sources at once and then every INTERVAL\n"
    "             (seconds, or with s, m or h: 30m; at least 60 s) into DIR\n"
    "  service    the user service: serves $XDG_DATA_HOME/tripora/content (else\n"
    "             ~/.local/share/tripora/content, generated first when missing) on\n"
    "             127.0.0.1 port 8380 with --refresh 1h; options as for serve override\n"
    "SOURCE OPTIONS:\n"
    "  --ecb-url URL       the rates document (default " RATES_URL
    ")\n"
    "  --met-url URL       the forecast service (default " FORECAST_URL
    ")\n"
    "  --user-agent TEXT   identifies us to the sources; give a contact (an e-mail address\n"
    "                      or web site), as the forecast service's terms ask (default\n"
    "                      $TRIPORA_CONTENT_USER_AGENT, else 'tripora-content/1.0 USER@HOST')\n"
    "  --cache DIR         where answers and their times are kept (default\n"
    "                      $XDG_CACHE_HOME/tripora-content, else ~/.cache/tripora-content)\n"
    "  --rate N            at most N forecast requests a second (default 4; 0: no pause)\n"
    "Forecast data: MET Norway (CC BY 4.0). Rates: European Central Bank reference rates.\n";

int usageError(const std::string& message) {
    std::cerr << "tripora-content: " << message << "\n" << kUsage;
    return 2;
}

// At most five digits and no sign, so stoi cannot throw. 0 passes and lets the server pick any
// free port.
bool parsePort(const std::string& text, int* port) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *port = std::stoi(text);
    return *port <= 65535;
}

// Reads YYYY-MM-DD with nothing after it; a trailing character is caught by %c, and sscanf then
// returns 4. The table allows 29 days in February, and the leap rule then refuses the 29th in
// common years. So 1900-02-29 is refused (divisible by 100, not by 400), while 2000-02-29 passes.
bool parseDate(const std::string& text, CivilDate* date) {
    int y, m, d;
    char tail;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 1601 || m < 1 || m > 12 || d < 1) return false;
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) return false;
    *date = {y, m, d};
    return true;
}

// Parses the options, checks the folder, then binds, prints the URL, optionally starts the
// refresher, and runs the server on this thread until a stop signal arrives or the loop ends.
// Options are read left to right, so a later --port or --refresh replaces an earlier one; service
// depends on this.
int serve(const std::string& dir, const std::vector<std::string>& options) {
    int port = 8080;
    std::string host = "127.0.0.1";
    SourceOptions sources;
    sources.cacheDir = defaultCacheDir();
    std::optional<std::chrono::seconds> refresh;
    for (size_t i = 0; i < options.size(); ++i) {
        std::string error;
        if (const int taken = takeSourceOption(options, i, &sources, &error); taken != 0) {
            if (taken < 0) return usageError(error);
        } else if (options[i] == "--refresh" && i + 1 < options.size()) {
            std::chrono::seconds interval{};
            if (!parseInterval(options[++i], &interval))
                return usageError("not an interval of at least 60 seconds: '" + options[i] + "'");
            refresh = interval;
        } else if (options[i] == "--port" && i + 1 < options.size()) {
            if (!parsePort(options[++i], &port)) return usageError("not a port number: '" + options[i] + "'");
        } else if (options[i] == "--host" && i + 1 < options.size() && !options[i + 1].empty()) {
            host = options[++i];
        } else {
            return usageError("unknown option '" + options[i] + "'");
        }
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        std::cerr << "tripora-content: no content folder '" << dir << "'"
                  << (std::filesystem::exists(dir, ec) ? " (it is not a folder)" : "")
                  << "; make one with: tripora-content generate " << dir << "\n";
        return 2;
    }
    // SIGINT and SIGTERM are taken by one thread of ours, which stops the server; every
    // other thread (the server's too) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // The mask must be set before the server or refresher create any thread, so that no thread is
    // left able to take SIGINT or SIGTERM by default and end the process instead of stopping it in
    // order.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ContentServer server(dir, std::cout);
    std::string error;
    if (!server.bind(host, port, &error)) {
        std::cerr << "tripora-content: " << error << "\n";
        return 1;
    }
    const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    std::cout << "serving " << dir << " at http://" << shown << ":" << server.port() << std::endl;
    // Refreshed files go into the served folder unless --out named another one.
    if (sources.outDir.empty()) sources.outDir = dir;
    std::optional<ContentRefresher> refresher;
    if (refresh) {
        std::cout << "refreshing " << sources.outDir << " every " << refresh->count() << " s from "
                  << sources.ecbUrl << " and " << sources.metUrl << std::endl;
        refresher.emplace(ratesOptions(sources), forecastOptions(sources), *refresh, std::cout);
        refresher->start();
    }
    int caught = 0;
    // caught stays 0 until sigwait returns a signal number. It is read only after join, once the
    // stopper has finished writing it.
    std::thread stopper([&] {
        sigwait(&stopSignals, &caught);
        server.stop();
    });
    server.run();
    // The refresher is stopped after the server loop returns and before the stopper is released.
    if (refresher) refresher->stop();
    // SIGTERM is blocked in every thread, so this self-sent signal is taken by the stopper's
    // sigwait instead of ending the process, and the join below can return.
    if (caught == 0) ::kill(::getpid(), SIGTERM);  // the loop ended by itself: release the stopper
    stopper.join();
    std::cout << "stopped" << (caught == SIGINT ? " (interrupted)" : "") << std::endl;
    return 0;
}

// Without --date the forecasts start from today's local date. A later --date replaces an earlier
// one.
int generate(const std::string& dir, const std::vector<std::string>& options) {
    const time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    CivilDate date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "--date" && i + 1 < options.size()) {
            if (!parseDate(options[++i], &date))
                return usageError("not a date like 2027-03-11: '" + options[i] + "'");
        } else {
            return usageError("unknown option '" + options[i] + "'");
        }
    }
    std::string error;
    if (!generateContent(dir, date, &error)) {
        std::cerr << "tripora-content: " << error << "\n";
        return 1;
    }
    // Months and days below 10 get a leading zero, so the line reads e.g. 2027-03-11.
    std::cout << "content for " << date.year << "-" << (date.month < 10 ? "0" : "") << date.month << "-"
              << (date.day < 10 ? "0" : "") << date.day << " written to " << dir << "\n";
    return 0;
}

// "weather", "forecasts" and "all" fetch forecasts; "rates" and "all" fetch rates. Unlike serve,
// outDir has no default here and must be given.
int fetch(const std::string& what, const std::vector<std::string>& options) {
    if (what != "rates" && what != "weather" && what != "forecasts" && what != "all")
        return usageError("unknown source '" + what + "' (rates, weather or all)");
    SourceOptions sources;
    sources.cacheDir = defaultCacheDir();
    for (size_t i = 0; i < options.size(); ++i) {
        std::string error;
        const int taken = takeSourceOption(options, i, &sources, &error);
        if (taken < 0) return usageError(error);
        if (taken == 0) return usageError("unknown option '" + options[i] + "'");
    }
    if (sources.outDir.empty()) return usageError("no folder given (--out DIR)");
    bool ok = true;
    // Each fetch call sits left of &&, so it runs even when an earlier source failed. ok ends true
    // only when every requested fetch reported ok.
    if (what == "rates" || what == "all") ok = fetchRates(ratesOptions(sources), std::cout).ok && ok;
    if (what != "rates") ok = fetchForecasts(forecastOptions(sources), std::cout).ok && ok;
    return ok ? 0 : 1;
}

// The user service: the fixed folder and port, refreshed hourly.
int service(const std::vector<std::string>& options) {
    std::string dir;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        dir = std::string(data) + "/tripora/content";
    else if (const char* home = std::getenv("HOME"); home && *home == '/')
        dir = std::string(home) + "/.local/share/tripora/content";
    else
        return usageError("no home folder (HOME) for the content");
    std::error_code ec;
    // A missing folder is first filled by generate for today's date, and that command's exit code
    // is returned if it fails.
    if (!std::filesystem::is_directory(dir, ec)) {
        const int made = generate(dir, {});
        if (made != 0) return made;
    }
    // The defaults come first and the caller's options are appended. serve keeps the last value of
    // each option, so "service --port 9000" serves on port 9000 with the hourly refresh kept.
    std::vector<std::string> all = {"--port", std::to_string(tripora::kContentServicePort), "--refresh", "1h"};
    all.insert(all.end(), options.begin(), options.end());  // later options win
    return serve(dir, all);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << kUsage;
        return 0;
    }
    // service is matched before the folder check because it takes no DIR. fetch needs at least its
    // source word after it.
    if (!args.empty() && args[0] == "service")
        return service(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() >= 2 && args[0] == "fetch")
        return fetch(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    // Reached with a single argument for any command; for example, "tripora-content fetch" alone
    // reports "no folder given".
    if (args.size() < 2 || args[1].empty())
        return usageError(args.empty() ? "no command given" : "no folder given");
    const std::vector<std::string> options(args.begin() + 2, args.end());
    if (args[0] == "serve") return serve(args[1], options);
    if (args[0] == "generate") return generate(args[1], options);
    return usageError("unknown command '" + args[0] + "'");
}
