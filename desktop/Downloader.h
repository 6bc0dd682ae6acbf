// The desktop component's downloader: decides whether a content update is due for the
// connected handheld and fetches the rates file and the gzip-compressed forecast feed
// from a content-server mirror.
//
// Settings come from the handheld partnership's registry key (see ProviderSettings.h)
// and are loaded again before every decision. The proxy settings steer every request:
// "UseProxy" 0 leaves the proxy to the environment (http_proxy, https_proxy, no_proxy);
// 1 sends every request through "ProxyHost" at "ProxyPort", and with
// "ProxyAuthentication" 1 answers a 401 or 407 with the proxy credentials
// ("ProxyDomain\ProxyUserName" when there is a domain, else the user name, and
// "ProxyPassword"). A proxy that is switched on but unusable (no host, a port that is
// not a number from 1 to 65535) fails the fetch rather than going round it.
//
// Content URLs: mirror n (0..9, chosen afresh for each fetch) of the content location,
// which is TRIPORA_CONTENT_BASE when that is set, else "http://content<n>.norvane.com";
// paths kRatesPath and kForecastPath. User agent kDesktopUserAgent.
//
// Runs synchronously on the caller's thread; one object per store, not shared.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/InternetConnection.h"
#include "desktop/ProviderSettings.h"
#include "platform/net/HttpFetch.h"
#include "platform/registry/Registry.h"
#include "shared/ContentLocation.h"
#include "shared/SystemTime.h"

namespace tripora::desktop {

inline constexpr char kDesktopUserAgent[] = "ZAVER 4.0";
inline constexpr char kRatesPath[] = "/content/tripora/currencies/currency.dat?";
inline constexpr char kForecastPath[] = "/content/tripora/weather/norvane.fcs.gz?";
// Each download goes into a buffer of this size and keeps at most one byte less (the
// text is NUL-terminated there); a longer body is a failed fetch.
inline constexpr size_t kDownloadBufferBytes = 65000;

// One GET of `url` into buffer[0..capacity): the number of body bytes, with a NUL
// after them, or 0 on any failure (not an http or https URL, no answer, a status other
// than 200 after up to three sends, a body of capacity bytes or more, a transfer that
// broke off or passed `limits`). A 401 or 407 is sent again, with the proxy credentials
// when the settings give them, while fewer than three sends were made. *lastModified
// (when given) receives the answer's Last-Modified as a UTC date-time record, all zero
// when it has none; *status (when given) the last status, 0 when none came.
size_t fetchToBuffer(char* buffer, size_t capacity, std::string_view url, const ProviderSettings& settings,
                     SystemTime* lastModified, std::string_view userAgent,
                     const platform::FetchLimits& limits = {}, int* status = nullptr);

// The request shape the settings give: user agent, proxy and proxy credentials. Nothing
// when the proxy is switched on but unusable.
std::optional<platform::FetchOptions> requestOptions(const ProviderSettings& settings,
                                                     std::string_view userAgent);

class Downloader final {
public:
    // The selected handheld's registry key (the sync manager's QueryDevice, code 3);
    // false when there is none.
    using DeviceKeySource = std::function<bool(platform::RegKey* key)>;
    // The PC's current local date and time.
    using LocalNow = std::function<SystemTime()>;
    // Whether the PC is online; hasInternetConnection() when not given.
    using OnlineTest = std::function<bool()>;

    Downloader(DeviceKeySource deviceKey, LocalNow now, OnlineTest online = {});

    // Loads the settings; true when an update is due and the PC is online:
    //  - "UpdatePeriod" 3, or no valid last-update time: due;
    //  - otherwise due once now - last reaches the period (24, 12 or 6 hours); a last
    //    update later than now (the clock was set back) is not due until then.
    // When due by this rule, the in-memory last-update time becomes now, even if the PC
    // then turns out to be offline (the store saves it only after it fetched).
    bool isUpdateDue();

    // The rates text, or nothing when the fetch failed.
    std::optional<std::string> fetchRates();
    // The decompressed forecast feed text, or nothing when the fetch failed or the body
    // is not a valid gzip stream within the decompression cap (Gunzip.h).
    std::optional<std::string> fetchForecast();

    // The in-memory settings (the store reads and sets lastUpdate).
    ProviderSettings& settings() { return m_settings; }

    // Where content comes from; by default the content location of this process's
    // environment (TRIPORA_CONTENT_BASE) over the built-in mirror hosts.
    void setContentLocation(ContentLocation location) { m_location = std::move(location); }
    // Limits of every fetch (time-outs); the body cap is always below the buffer size.
    void setFetchLimits(const platform::FetchLimits& limits) { m_limits = limits; }
    // The mirror number of the last fetch, -1 before the first.
    int lastMirror() const { return m_lastMirror; }

private:
    void loadSettings();
    std::optional<std::string> urlOnMirror(std::string_view path);

    DeviceKeySource m_deviceKey;
    LocalNow m_now;
    OnlineTest m_online;
    ProviderSettings m_settings;
    std::optional<ContentLocation> m_location;
    platform::FetchLimits m_limits;
    std::vector<char> m_ratesBuffer;
    std::minstd_rand m_random;
    int m_lastMirror = -1;
};

}  // namespace tripora::desktop
