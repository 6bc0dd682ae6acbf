/*
 * Turns the provider settings into request options and fetches content files from a randomly
 * chosen mirror. requestOptions maps the proxy settings to fetch options, and fetchToBuffer wraps
 * platform::fetchUrl with a body cap that leaves room for a NUL. Downloader reads m_settings from
 * the device key only in isUpdateDue, so that call must come first for fetches to use the
 * registry's proxy. fetchRates and fetchForecast each build a mirror URL and go through
 * fetchToBuffer. The forecast is then gunzipped.
 */
#include "desktop/Downloader.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>

#include "desktop/Gunzip.h"

namespace tripora::desktop {

namespace {

constexpr int64_t kHour = 3600;

// Any value not named here, such as 0 or 7, gives 24 hours; kUpdateAtEverySync never reaches here
// from isUpdateDue.
int64_t periodSeconds(uint32_t updatePeriod) {
    switch (updatePeriod) {
        case kUpdateEvery12Hours:
            return 12 * kHour;
        case kUpdateEvery6Hours:
            return 6 * kHour;
        default:
            return 24 * kHour;
    }
}

// Rejects space, every control byte and DEL, while bytes from 0x80 up pass; an empty text passes,
// so callers check emptiness first.
bool isPrintableWithoutSpace(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7f;
    });
}

// "host:port" for libcurl, or nothing when the parts are unusable.
std::optional<std::string> proxyAddress(const std::string& host, const std::string& port) {
    if (host.empty() || !isPrintableWithoutSpace(host)) return std::nullopt;
    std::string address = host;
    if (address.find(':') != std::string::npos && address.front() != '[' &&
        address.find("://") == std::string::npos) {
        address = "[" + address + "]";  // an IPv6 address
    }
    if (port.empty()) return address;
    // At most five digits keeps stoi from overflowing; the range check then rejects "0" and
    // "99999", and "0080" comes out as "80".
    if (port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int number = std::stoi(port);
    if (number < 1 || number > 65535) return std::nullopt;
    return address + ":" + std::to_string(number);
}

}  // namespace

std::optional<platform::FetchOptions> requestOptions(const ProviderSettings& settings,
                                                     std::string_view userAgent) {
    platform::FetchOptions options;
    options.userAgent = std::string(userAgent);
    // Any value other than 1 sets no proxy in the options.
    if (settings.useProxy != 1) return options;
    const auto proxy = proxyAddress(settings.proxyHost, settings.proxyPort);
    if (!proxy) return std::nullopt;
    options.proxy = *proxy;
    if (settings.proxyAuthentication == 1) {
        options.proxyUserName = settings.proxyDomain.empty()
                                    ? settings.proxyUserName
                                    : settings.proxyDomain + "\\" + settings.proxyUserName;
        options.proxyPassword = settings.proxyPassword;
    }
    return options;
}

size_t fetchToBuffer(char* buffer, size_t capacity, std::string_view url, const ProviderSettings& settings,
                     SystemTime* lastModified, std::string_view userAgent,
                     const platform::FetchLimits& limits, int* status) {
    if (status) *status = 0;
    if (lastModified) *lastModified = SystemTime{};
    // The URL itself is checked by fetchUrl, which refuses what it cannot fetch.
    if (capacity < 2) return 0;
    const auto options = requestOptions(settings, userAgent);
    if (!options) return 0;
    platform::FetchLimits bounded = limits;
    // The cap of capacity - 1 lets fetchUrl stop a longer body while it streams; the size check
    // below still refuses one that comes back longer.
    bounded.maxBodyBytes = std::min(limits.maxBodyBytes, capacity - 1);
    std::optional<int64_t> modified;
    const auto body = platform::fetchUrl(url, *options, status, &modified, bounded);
    // An empty body is refused too, since 0 is the failure value.
    if (!body || body->empty() || body->size() > capacity - 1) return 0;
    std::memcpy(buffer, body->data(), body->size());
    buffer[body->size()] = '\0';
    if (lastModified && modified) *lastModified = SystemTime::fromSeconds(*modified);
    return body->size();
}

Downloader::Downloader(DeviceKeySource deviceKey, LocalNow now, OnlineTest online)
    : m_deviceKey(std::move(deviceKey)),
      m_now(std::move(now)),
      m_online(online ? std::move(online) : OnlineTest([] { return hasInternetConnection(); })),
      m_random(static_cast<std::minstd_rand::result_type>(
          std::chrono::system_clock::now().time_since_epoch().count())) {}

void Downloader::loadSettings() {
    platform::RegKey device;
    // With no device key, m_settings keep their earlier values, including changes made through
    // settings().
    if (!m_deviceKey || !m_deviceKey(&device) || !device.isOpen()) return;
    loadProviderSettings(device, &m_settings);
}

bool Downloader::isUpdateDue() {
    loadSettings();
    const SystemTime now = m_now();
    const auto last = m_settings.lastUpdate.toSeconds();
    const auto current = now.toSeconds();
    // A missing or invalid last or current time makes the update due. Example: a 6-hour period,
    // last 09:30 and now 14:00 gives 4.5 h, which is below 6 h, so it is not due. A last time in
    // the future gives a negative difference, which is always below the period.
    if (m_settings.updatePeriod != kUpdateAtEverySync && last && current &&
        *current - *last < periodSeconds(m_settings.updatePeriod)) {
        return false;
    }
    // Set before the online test, so an offline PC still moves the in-memory time.
    m_settings.lastUpdate = now;
    return m_online();
}

std::optional<std::string> Downloader::urlOnMirror(std::string_view path) {
    std::optional<ContentLocation> location = m_location;
    if (!location) {
        const char* base = std::getenv(kContentBaseVariable);
        // An unset variable passes an empty base, which selects the built-in mirror hosts.
        location = ContentLocation::make(base ? base : "", kDefaultMirrorHost, kDefaultWebHost, nullptr);
        // A content base that is set but unusable is never passed over for the mirrors.
        if (!location || (base && location->base().empty())) return std::nullopt;
    }
    // Gives 0..9; it is kept for lastMirror.
    m_lastMirror = static_cast<int>(m_random() % 10);
    return location->mirrorUrl(m_lastMirror, path);
}

std::optional<std::string> Downloader::fetchRates() {
    try {
        const auto url = urlOnMirror(kRatesPath);
        if (!url) return std::nullopt;
        // The rates buffer is allocated once and reused. After bad_alloc it is released, so the
        // next call tries the allocation again.
        if (m_ratesBuffer.empty()) m_ratesBuffer.resize(kDownloadBufferBytes);
        SystemTime lastModified;
        const size_t n = fetchToBuffer(m_ratesBuffer.data(), m_ratesBuffer.size(), *url, m_settings,
                                       &lastModified, kDesktopUserAgent, m_limits);
        if (n == 0) return std::nullopt;
        return std::string(m_ratesBuffer.data(), n);
    } catch (const std::bad_alloc&) {
        m_ratesBuffer = {};
        return std::nullopt;
    }
}

std::optional<std::string> Downloader::fetchForecast() {
    try {
        const auto url = urlOnMirror(kForecastPath);
        if (!url) return std::nullopt;
        // The forecast buffer is allocated per call and freed on return, so only the decompressed
        // text outlives the call.
        std::vector<char> download(kDownloadBufferBytes);
        const size_t n = fetchToBuffer(download.data(), download.size(), *url, m_settings, nullptr,
                                       kDesktopUserAgent, m_limits);
        if (n == 0) return std::nullopt;
        return gunzip(reinterpret_cast<const uint8_t*>(download.data()), n);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

}  // namespace tripora::desktop
