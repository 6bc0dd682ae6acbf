#include "tools/content/SourceClient.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <mutex>

#include "platform/net/HttpFetch.h"

namespace tripora::content {

namespace {

// Header names compare without regard to case.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

}  // namespace

struct SourceClient::Impl {
    std::string userAgent;
    SourceLimits limits;
    CURL* curl = nullptr;
    // Per request:
    SourceAnswer answer;
    size_t lastBodySize = 0;
    bool tooBig = false;

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t n = size * count;
        if (self->answer.body.size() + n > self->limits.maxBodyBytes) {
            self->tooBig = true;
            return 0;  // ends the transfer
        }
        self->answer.body.append(data, n);
        return n;
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<Impl*>(user);
        const std::string_view line(data, size * count);
        if (line.rfind("HTTP/", 0) == 0) {  // a new answer (after a 100 Continue or a redirect)
            self->answer.lastModified.reset();
            self->answer.expires.reset();
            self->answer.date.reset();
            self->answer.retryAfter.reset();
            return size * count;
        }
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos) return size * count;
        const std::string_view name = trimmed(line.substr(0, colon));
        const std::string_view value = trimmed(line.substr(colon + 1));
        if (sameName(name, "last-modified")) {
            self->answer.lastModified = platform::parseHttpDate(value);
        } else if (sameName(name, "expires")) {
            // An unreadable Expires ("0", "-1") means already expired.
            self->answer.expires = platform::parseHttpDate(value).value_or(0);
        } else if (sameName(name, "date")) {
            self->answer.date = platform::parseHttpDate(value);
        } else if (sameName(name, "retry-after")) {
            if (!value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos &&
                value.size() < 10) {
                self->answer.retryAfter = std::stoll(std::string(value));
            } else if (const auto when = platform::parseHttpDate(value)) {
                self->answer.retryAfter = std::max<int64_t>(0, *when - std::time(nullptr));
            }
        }
        return size * count;
    }
};

SourceClient::SourceClient(std::string userAgent, SourceLimits limits) : m_impl(std::make_unique<Impl>()) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_impl->userAgent = std::move(userAgent);
    m_impl->limits = limits;
    m_impl->curl = curl_easy_init();
    // The same for every request; set once, so each request sets only its URL and header.
    CURL* c = m_impl->curl;
    if (!c) return;
    Impl& d = *m_impl;
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_USERAGENT, d.userAgent.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");  // both services compress with gzip
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, d.limits.connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, d.limits.totalTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(d.limits.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &d);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &Impl::onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &d);
}

SourceClient::~SourceClient() {
    if (m_impl->curl) curl_easy_cleanup(m_impl->curl);
}

SourceAnswer SourceClient::get(std::string_view url, std::optional<int64_t> ifModifiedSince) {
    Impl& d = *m_impl;
    d.answer = SourceAnswer{};
    // Room for a body as large as the last one, so that it does not grow step by step.
    d.answer.body.reserve(d.lastBodySize);
    d.tooBig = false;
    if (!d.curl) {
        d.answer.error = "no HTTP client";
        return std::move(d.answer);
    }
    CURL* c = d.curl;
    const std::string target(url);
    curl_easy_setopt(c, CURLOPT_URL, target.c_str());
    // The header is written out rather than left to libcurl's time condition, which would
    // swallow a 200 whose Last-Modified is not newer instead of handing it on.
    curl_slist* headers = nullptr;
    if (ifModifiedSince) {
        const std::string line = "If-Modified-Since: " + platform::httpDate(*ifModifiedSince);
        headers = curl_slist_append(headers, line.c_str());
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers);
    }
    const CURLcode result = curl_easy_perform(c);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
        d.answer.error = d.tooBig || result == CURLE_FILESIZE_EXCEEDED
                             ? "the answer is larger than " + std::to_string(d.limits.maxBodyBytes) + " bytes"
                             : curl_easy_strerror(result);
        d.answer.status = 0;
        d.answer.body.clear();
        return std::move(d.answer);
    }
    d.answer.status = static_cast<int>(status);
    if (status != 200) d.answer.body.clear();
    d.lastBodySize = std::min(d.answer.body.size(), d.limits.maxBodyBytes);
    return std::move(d.answer);
}

}  // namespace tripora::content
