// An HTTP client for the public data sources the content server fills itself from (the
// central bank's rates file, the forecast service). One libcurl handle is kept, so
// requests to the same host reuse the connection.
//
// Each request is a GET with the given User-Agent and, when a time is given, one
// If-Modified-Since. Every request is bounded: a connection not made within the
// connect time-out, a transfer that stalls or runs past the total time-out, or a body
// over the cap ends it as failed (status 0 or the status received, with the reason in
// `error`), and a body cut off before its announced end is never returned as whole.
// Blocking; one thread at a time per client.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tripora::content {

struct SourceAnswer {
    // 0 when no complete answer came (unreachable, cut off, too big, timed out).
    int status = 0;
    std::string body;                     // of a complete 200 only
    std::optional<int64_t> lastModified;  // seconds since 1970 (UTC)
    std::optional<int64_t> expires;
    std::optional<int64_t> date;        // the server's clock when it answered
    std::optional<int64_t> retryAfter;  // seconds to wait (from seconds or a date)
    std::string error;                  // why status is 0 or why the body was dropped
};

struct SourceLimits {
    long connectTimeoutMs = 15000;
    long totalTimeoutSeconds = 60;
    size_t maxBodyBytes = 8u << 20;
};

class SourceClient final {
public:
    explicit SourceClient(std::string userAgent, SourceLimits limits = {});
    ~SourceClient();
    SourceClient(const SourceClient&) = delete;
    SourceClient& operator=(const SourceClient&) = delete;

    SourceAnswer get(std::string_view url, std::optional<int64_t> ifModifiedSince = std::nullopt);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace tripora::content
