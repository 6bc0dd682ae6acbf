// HTTP fetches of the device program: a plain GET that returns the whole body, a
// conditional GET that returns the body only when the file changed since a given time,
// and a query of a file's Last-Modified time.
//
// Request shape: method GET; user agent "TP PPC 4.0.x" for fetchUrl and "NvCeHttpUtils"
// for the other two; no extra header but, for a conditional fetch of a known time,
// exactly one "If-Modified-Since" in RFC 1123 form; the URL's own port; proxies from the
// environment (http_proxy, https_proxy, no_proxy) as the platform's preconfigured access.
//
// Every fetch is bounded (FetchLimits): a connection that is not made within the connect
// time-out, a transfer slower than the low-speed limit for its whole window, or a body
// larger than the cap ends the fetch as failed, so a caller waiting on it never waits for
// ever and never holds more than the cap in memory. A transfer that breaks off before
// its end (the server resets the connection) is a failed fetch too: a cut-off body is
// never handed on as if it were the file.
//
// A body is returned as a std::string, which always holds a NUL after its data, so a
// 200 with an empty body gives an empty string (not nothing). Blocking; no shared state,
// so any thread may fetch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tripora::platform {

struct FetchLimits {
    // Longest wait for the connection to the server (or proxy), in milliseconds.
    long connectTimeoutMs = 20000;
    // A transfer below lowSpeedBytesPerSecond for lowSpeedSeconds in a row is ended.
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 30;
    // Longest whole fetch, in seconds (0: no limit beyond the others).
    long totalTimeoutSeconds = 300;
    // Largest body taken; a bigger one (announced or streamed) fails the fetch.
    size_t maxBodyBytes = 16u << 20;
};

inline constexpr char kDeviceUserAgent[] = "TP PPC 4.0.x";
inline constexpr char kHttpUtilsUserAgent[] = "NvCeHttpUtils";

// How a plain GET is sent, beyond the URL.
struct FetchOptions {
    std::string userAgent = kDeviceUserAgent;
    // Empty: the environment's proxy variables decide (http_proxy, https_proxy, no_proxy).
    // Otherwise every request goes through this HTTP proxy ("host" or "host:port"), the
    // environment's variables are not read and no host bypasses it.
    std::string proxy;
    // Offered as the proxy's credentials (Basic) from the send after a 401 or 407 on;
    // nothing: no credentials are offered.
    std::optional<std::string> proxyUserName;
    std::string proxyPassword;
};

// Plain GET of an http:// or https:// URL. Up to three sends: a 401 or 407 is sent again
// while sends remain, any other status but 200 ends the fetch. Returns the body of a
// 200, else nothing. *status (when given) is the last status received, 0 when no answer
// came; it is not written when the URL is not an http or https URL.
std::optional<std::string> fetchUrl(std::string_view url, int* status = nullptr,
                                    const FetchLimits& limits = {});
// The same with the request shaped by `options`. *lastModified (when given) is the
// Last-Modified time of a 200 that has one, else nothing.
std::optional<std::string> fetchUrl(std::string_view url, const FetchOptions& options, int* status,
                                    std::optional<int64_t>* lastModified = nullptr,
                                    const FetchLimits& limits = {});

// Conditional GET. *lastModified is, on entry, the time (seconds since 1970, UTC) of the
// copy the caller has, or nothing; when it is a time, the request carries it as
// "If-Modified-Since". On return:
//  - 304: *failed false, *lastModified nothing, no body;
//  - 200 with the whole body: *failed false, *lastModified the server's Last-Modified
//    (nothing when the answer has none), the body;
//  - anything else: *failed true, no body (*lastModified as on entry).
// *status (when given) is the status received, 503 when no answer came.
std::optional<std::string> fetchIfModified(std::string_view url, std::optional<int64_t>* lastModified,
                                           bool* failed, int* status = nullptr,
                                           const FetchLimits& limits = {});

// GET of the URL's headers only (the body is not read): the Last-Modified time, or
// nothing when there was no answer or it had no such header.
std::optional<int64_t> queryLastModified(std::string_view url, const FetchLimits& limits = {});

// The RFC 1123 form of a time ("Sun, 06 Nov 1994 08:49:37 GMT"), as If-Modified-Since
// and Last-Modified carry it.
std::string httpDate(int64_t seconds);
// The time of an HTTP date (RFC 1123, RFC 850 or asctime form); nothing when malformed.
std::optional<int64_t> parseHttpDate(std::string_view text);

// True when `url` is an absolute http:// or https:// URL with a host, as the fetches take.
bool isFetchableUrl(std::string_view url);

}  // namespace tripora::platform
