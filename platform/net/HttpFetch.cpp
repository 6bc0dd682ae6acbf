#include "platform/net/HttpFetch.h"

#include <ctime>
#include <memory>

#include "platform/net/CurlLibrary.h"

namespace tripora::platform {

namespace {

// libcurl's entry points; every fetch passes isFetchableUrl first, which refuses every
// URL when libcurl cannot be loaded, so the others find it loaded.
const CurlLibrary& curl() { return *CurlLibrary::get(); }

struct EasyDeleter {
    void operator()(CURL* h) const { curl().easy_cleanup(h); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl().slist_free_all(l); }
};
struct UrlDeleter {
    void operator()(CURLU* u) const { curl().url_cleanup(u); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Headers = std::unique_ptr<curl_slist, SlistDeleter>;

// What one transfer collects. Only the body of a 200 is kept; the body of any other
// answer is read and dropped (so the connection can serve the next send), within the
// same cap.
struct Transfer {
    CURL* handle = nullptr;
    size_t cap = 0;
    bool headersOnly = false;
    std::string body;
    size_t seen = 0;
    bool overCap = false;
    bool stoppedAfterHeaders = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->headersOnly) {
        t->stoppedAfterHeaders = true;
        return 0;  // ends the transfer: only the headers were wanted
    }
    if (n > t->cap - t->seen) {
        t->overCap = true;
        return 0;
    }
    t->seen += n;
    long code = 0;
    curl().easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &code);
    if (code == 200) t->body.append(data, n);
    return n;
}

// A handle set up with the request shape and the limits; null when libcurl has none.
Easy makeHandle(std::string_view url, const std::string& userAgent, const FetchLimits& limits, Transfer* t) {
    Easy h(curl().easy_init());
    if (!h) return h;
    CURL* c = h.get();
    const std::string u(url);
    curl().easy_setopt(c, CURLOPT_URL, u.c_str());
    curl().easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl().easy_setopt(c, CURLOPT_USERAGENT, userAgent.c_str());
    curl().easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl().easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl().easy_setopt(c, CURLOPT_FILETIME, 1L);
    curl().easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, limits.connectTimeoutMs);
    curl().easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl().easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl().easy_setopt(c, CURLOPT_TIMEOUT, limits.totalTimeoutSeconds);
    curl().easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBodyBytes));
    curl().easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl().easy_setopt(c, CURLOPT_WRITEDATA, t);
    t->handle = c;
    t->cap = limits.maxBodyBytes;
    return h;
}

// Sends the request once; the status of the answer, 0 when none came.
long send(CURL* c, Transfer* t, CURLcode* result) {
    t->body.clear();
    t->seen = 0;
    t->overCap = false;
    *result = curl().easy_perform(c);
    long code = 0;
    curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::optional<int64_t> lastModifiedOf(CURL* c) {
    curl_off_t time = -1;
    if (curl().easy_getinfo(c, CURLINFO_FILETIME_T, &time) != CURLE_OK || time < 0) return std::nullopt;
    return static_cast<int64_t>(time);
}

// Accept: is dropped, so the request carries no accept types; `extra` is added.
Headers requestHeaders(const std::string& extra) {
    curl_slist* list = curl().slist_append(nullptr, "Accept:");
    if (list && !extra.empty()) list = curl().slist_append(list, extra.c_str());
    return Headers(list);
}

}  // namespace

bool isFetchableUrl(std::string_view url) {
    if (!CurlLibrary::get()) return false;
    std::unique_ptr<CURLU, UrlDeleter> u(curl().url());
    if (!u) return false;
    const std::string text(url);
    if (curl().url_set(u.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    char* host = nullptr;
    bool ok = curl().url_get(u.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
              curl().url_get(u.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK;
    if (ok) {
        const std::string s = scheme;
        ok = (s == "http" || s == "https") && host[0] != '\0';
    }
    curl().free(scheme);
    curl().free(host);
    return ok;
}

std::optional<std::string> fetchUrl(std::string_view url, int* status, const FetchLimits& limits) {
    return fetchUrl(url, FetchOptions{}, status, nullptr, limits);
}

std::optional<std::string> fetchUrl(std::string_view url, const FetchOptions& options, int* status,
                                    std::optional<int64_t>* lastModified, const FetchLimits& limits) {
    if (lastModified) lastModified->reset();
    if (!isFetchableUrl(url)) return std::nullopt;
    Transfer t;
    Easy h = makeHandle(url, options.userAgent, limits, &t);
    if (!h) {
        if (status) *status = 0;
        return std::nullopt;
    }
    if (!options.proxy.empty()) {
        curl().easy_setopt(h.get(), CURLOPT_PROXY, options.proxy.c_str());
        curl().easy_setopt(h.get(), CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
        curl().easy_setopt(h.get(), CURLOPT_NOPROXY, "");
    }
    Headers headers = requestHeaders({});
    curl().easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    long code = 0;
    CURLcode result = CURLE_OK;
    // Up to three sends: an authentication request (server 401, proxy 407) is sent again
    // while sends remain, with the proxy credentials when there are any; everything else
    // ends the loop.
    for (int attempt = 0; attempt < 3; ++attempt) {
        code = send(h.get(), &t, &result);
        if (code != 401 && code != 407) break;
        if (options.proxyUserName) {
            curl().easy_setopt(h.get(), CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_BASIC));
            curl().easy_setopt(h.get(), CURLOPT_PROXYUSERNAME, options.proxyUserName->c_str());
            curl().easy_setopt(h.get(), CURLOPT_PROXYPASSWORD, options.proxyPassword.c_str());
        }
    }
    if (status) *status = static_cast<int>(code);
    if (code != 200 || result != CURLE_OK) return std::nullopt;
    if (lastModified) *lastModified = lastModifiedOf(h.get());
    return std::move(t.body);
}

std::optional<std::string> fetchIfModified(std::string_view url, std::optional<int64_t>* lastModified,
                                           bool* failed, int* status, const FetchLimits& limits) {
    *failed = true;
    if (status) *status = 503;
    if (!isFetchableUrl(url)) return std::nullopt;
    Transfer t;
    Easy h = makeHandle(url, kHttpUtilsUserAgent, limits, &t);
    if (!h) return std::nullopt;
    Headers headers = requestHeaders(
        lastModified->has_value() ? "If-Modified-Since: " + httpDate(**lastModified) : std::string());
    curl().easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    CURLcode result = CURLE_OK;
    const long code = send(h.get(), &t, &result);
    if (code == 0) return std::nullopt;
    if (status) *status = static_cast<int>(code);
    if (code == 304) {
        *failed = false;
        lastModified->reset();
        return std::nullopt;
    }
    if (code != 200 || result != CURLE_OK) return std::nullopt;
    *lastModified = lastModifiedOf(h.get());
    *failed = false;
    return std::move(t.body);
}

std::optional<int64_t> queryLastModified(std::string_view url, const FetchLimits& limits) {
    if (!isFetchableUrl(url)) return std::nullopt;
    Transfer t;
    t.headersOnly = true;
    Easy h = makeHandle(url, kHttpUtilsUserAgent, limits, &t);
    if (!h) return std::nullopt;
    Headers headers = requestHeaders({});
    curl().easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    CURLcode result = CURLE_OK;
    const long code = send(h.get(), &t, &result);
    if (code == 0) return std::nullopt;
    if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && t.stoppedAfterHeaders)) return std::nullopt;
    return lastModifiedOf(h.get());
}

std::string httpDate(int64_t seconds) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t t = static_cast<time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                  kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::optional<int64_t> parseHttpDate(std::string_view text) {
    const std::string s(text);
    if (!CurlLibrary::get()) return std::nullopt;
    const time_t t = curl().getdate(s.c_str(), nullptr);
    if (t == -1) return std::nullopt;
    return static_cast<int64_t>(t);
}

}  // namespace tripora::platform
