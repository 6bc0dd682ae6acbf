// The fetches against a real HTTP server on the loopback.
#include "platform/net/HttpFetch.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>

#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"

namespace tripora::platform {
namespace {

using namespace std::chrono_literals;
using tripora::testing::LocalHttpServer;

constexpr int64_t kFileTime = 784111777;  // Sun, 06 Nov 1994 08:49:37 GMT

class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The loopback is never reached through a proxy of the environment.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        auto& s = server.server();
        s.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Last-Modified", httpDate(kFileTime));
            res.set_content("hello", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such file", "text/plain");
        });
        s.Get("/auth", [](const httplib::Request&, httplib::Response& res) {
            res.status = 401;
            res.set_header("WWW-Authenticate", "Basic realm=\"content\"");
        });
        s.Get("/proxy-auth", [this](const httplib::Request&, httplib::Response& res) {
            if (proxyAsked++ == 0) {
                res.status = 407;
                res.set_header("Proxy-Authenticate", "Basic realm=\"proxy\"");
                return;
            }
            res.set_content("through the proxy", "text/plain");
        });
        s.Get("/empty",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("", "text/plain"); });
        s.Get("/k1024", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(1024, 'x'), "text/plain");
        });
        s.Get("/conditional", [](const httplib::Request& req, httplib::Response& res) {
            const auto since = parseHttpDate(req.get_header_value("If-Modified-Since"));
            if (since && *since >= kFileTime) {
                res.status = 304;
                return;
            }
            res.set_header("Last-Modified", httpDate(kFileTime));
            res.set_content("changed", "text/plain");
        });
        s.Get("/no-date",
              [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
        // Announces 1000 bytes, sends 500 and closes the connection.
        s.Get("/reset", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1000, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset > 0) return false;
                return sink.write(std::string(500, 'r').data(), 500);
            });
        });
        // One byte a second.
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(100, "text/plain", [this](size_t, size_t, httplib::DataSink& sink) {
                return sink.write("s", 1) && server.pause(1s);
            });
        });
        // A gigabyte, streamed in 64 KB pieces without a length (or with it, below).
        const auto gigabyte = [this](httplib::DataSink& sink, size_t offset) {
            static const std::string piece(64 << 10, 'g');
            if (offset >= (1ull << 30)) {
                sink.done();
                return true;
            }
            if (!sink.write(piece.data(), piece.size())) return false;
            served += piece.size();
            return true;
        };
        s.Get("/gigabyte", [gigabyte](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/plain",
                [gigabyte](size_t offset, httplib::DataSink& sink) { return gigabyte(sink, offset); });
        });
        s.Get("/gigabyte-announced", [gigabyte](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(1ull << 30, "text/plain",
                                     [gigabyte](size_t offset, size_t, httplib::DataSink& sink) {
                                         return gigabyte(sink, offset);
                                     });
        });
        server.start();
    }

    std::string url(const std::string& path) const { return server.base() + path; }

    LocalHttpServer server;
    std::atomic<int> proxyAsked{0};
    std::atomic<size_t> served{0};
};

TEST_F(HttpFetchTest, AnswersGiveTheBodyOfA200AndTheStatusOfAll) {
    struct Case {
        const char* path;
        std::optional<std::string> body;
        int status;
        size_t requests;  // sends the server saw
    } cases[] = {
        {"/ok", "hello", 200, 1},
        {"/missing", std::nullopt, 404, 1},
        {"/auth", std::nullopt, 401, 3},               // sent three times, then given up
        {"/proxy-auth", "through the proxy", 200, 2},  // sent again after a 407
        {"/empty", "", 200, 1},                        // a body of only the NUL, not nothing
        {"/k1024", std::string(1024, 'x'), 200, 1},    // two whole reads' worth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const size_t before = server.requestCount();
        int status = -7;
        const auto body = fetchUrl(url(c.path), &status);
        EXPECT_EQ(body, c.body);
        if (body) {
            EXPECT_EQ(body->c_str()[body->size()], '\0');
        }
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(server.requestCount() - before, c.requests);
        EXPECT_EQ(fetchUrl(url(c.path)).has_value(), c.body.has_value()) << "without the status";
    }
}

TEST_F(HttpFetchTest, RequestsKeepTheirShape) {
    fetchUrl(url("/ok"));
    bool failed = true;
    std::optional<int64_t> known = kFileTime - 60;
    fetchIfModified(url("/conditional"), &known, &failed);
    std::optional<int64_t> none;
    fetchIfModified(url("/conditional"), &none, &failed);
    queryLastModified(url("/ok"));
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 4u);
    struct Expect {
        const char* agent;
        std::vector<std::string> ifModifiedSince;
    } expected[] = {
        {"TP PPC 4.0.x", {}},
        {"NvCeHttpUtils", {"Sun, 06 Nov 1994 08:48:37 GMT"}},  // exactly one, RFC 1123
        {"NvCeHttpUtils", {}},
        {"NvCeHttpUtils", {}},
    };
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].method, "GET");
        EXPECT_EQ(seen[i].values("User-Agent"), std::vector<std::string>{expected[i].agent});
        EXPECT_EQ(seen[i].values("If-Modified-Since"), expected[i].ifModifiedSince);
        EXPECT_TRUE(seen[i].values("Accept").empty()) << "no accept types";
    }
}

TEST_F(HttpFetchTest, OptionsShapeThePlainFetchAndLastModifiedComesBack) {
    FetchOptions options;
    options.userAgent = "ZAVER 4.0";
    int status = 0;
    std::optional<int64_t> modified = 1;
    EXPECT_EQ(fetchUrl(url("/ok"), options, &status, &modified), "hello");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(modified, kFileTime);
    EXPECT_EQ(fetchUrl(url("/no-date"), options, &status, &modified), "x");
    EXPECT_EQ(modified, std::nullopt);
    EXPECT_EQ(fetchUrl(url("/missing"), options, &status, &modified), std::nullopt);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(modified, std::nullopt);
    // A proxy that is named goes before the environment's bypass list: this one is
    // closed, so nothing arrives although the loopback is listed in no_proxy.
    options.proxy = "127.0.0.1:1";
    EXPECT_EQ(fetchUrl(url("/ok"), options, &status), std::nullopt);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 3u);
    for (const auto& r : seen) EXPECT_EQ(r.values("User-Agent"), std::vector<std::string>{"ZAVER 4.0"});
}

TEST_F(HttpFetchTest, ConditionalFetchAnswersNotModifiedChangedOrFailed) {
    struct Case {
        const char* path;
        std::optional<int64_t> known;
        std::optional<std::string> body;
        bool failed;
        int status;
        std::optional<int64_t> lastModifiedAfter;
    } cases[] = {
        {"/conditional", kFileTime, std::nullopt, false, 304, std::nullopt},  // not modified: time cleared
        {"/conditional", kFileTime - 1, "changed", false, 200, kFileTime},
        {"/conditional", std::nullopt, "changed", false, 200, kFileTime},
        {"/no-date", std::nullopt, "x", false, 200, std::nullopt},
        {"/missing", kFileTime, std::nullopt, true, 404, kFileTime},  // left as it was
        {"/reset", kFileTime, std::nullopt, true, 200, kFileTime},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto lastModified = c.known;
        bool failed = !c.failed;
        int status = 0;
        EXPECT_EQ(fetchIfModified(url(c.path), &lastModified, &failed, &status), c.body);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(lastModified, c.lastModifiedAfter);
    }
}

TEST_F(HttpFetchTest, LastModifiedIsQueriedWithoutTheBody) {
    EXPECT_EQ(queryLastModified(url("/ok")), kFileTime);
    EXPECT_EQ(queryLastModified(url("/no-date")), std::nullopt);
    // Only the headers are read: a gigabyte behind them costs nothing.
    EXPECT_EQ(queryLastModified(url("/gigabyte")), std::nullopt);
    EXPECT_LT(served.load(), size_t{64} << 20);
}

TEST_F(HttpFetchTest, ABrokenOffTransferIsAFailedFetch) {
    int status = 0;
    EXPECT_EQ(fetchUrl(url("/reset"), &status), std::nullopt);
    EXPECT_EQ(status, 200);
}

TEST_F(HttpFetchTest, AServerDribblingBytesIsEndedByTheLowSpeedLimit) {
    FetchLimits limits;
    limits.lowSpeedBytesPerSecond = 100;
    limits.lowSpeedSeconds = 1;
    int status = 0;
    EXPECT_EQ(fetchUrl(url("/slow"), &status, limits), std::nullopt);
    EXPECT_EQ(status, 200);
    bool failed = false;
    std::optional<int64_t> known;
    EXPECT_EQ(fetchIfModified(url("/slow"), &known, &failed, nullptr, limits), std::nullopt);
    EXPECT_TRUE(failed);
}

TEST_F(HttpFetchTest, ABodyBeyondTheCapEndsTheFetchWithMemoryBounded) {
    FetchLimits limits;
    limits.maxBodyBytes = 4 << 20;
    const long before = tripora::testing::peakResidentKb();
    for (const char* path : {"/gigabyte", "/gigabyte-announced"}) {
        SCOPED_TRACE(path);
        served = 0;
        int status = 0;
        EXPECT_EQ(fetchUrl(url(path), &status, limits), std::nullopt);
        EXPECT_EQ(status, 200);
        // The client stopped reading soon after the cap: the server could not send more
        // than the cap and what the sockets buffer.
        EXPECT_LT(served.load(), size_t{64} << 20);
    }
    EXPECT_LT(tripora::testing::peakResidentKb() - before, 64 * 1024) << "peak memory grew by more than 64 MB";
    // The same server's small files still come whole under the same cap.
    EXPECT_EQ(fetchUrl(url("/k1024"), nullptr, limits), std::string(1024, 'x'));
}

TEST_F(HttpFetchTest, TheUrlsOwnPortAndHostNameAreUsed) {
    const std::string byName = "http://localhost:" + std::to_string(server.port()) + "/ok";
    int status = 0;
    EXPECT_EQ(fetchUrl(byName, &status), "hello");
    EXPECT_EQ(status, 200);
}

TEST_F(HttpFetchTest, UnusableUrlsAndUnreachableServersFailQuietly) {
    for (const char* bad : {"", "not a url", "ftp://127.0.0.1/ok", "file:///etc/passwd", "http://"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(isFetchableUrl(bad));
        int status = -7;
        EXPECT_EQ(fetchUrl(bad, &status), std::nullopt);
        EXPECT_EQ(status, -7) << "not sent: status not written";
        EXPECT_EQ(queryLastModified(bad), std::nullopt);
        bool failed = false;
        std::optional<int64_t> known;
        EXPECT_EQ(fetchIfModified(bad, &known, &failed, &status), std::nullopt);
        EXPECT_TRUE(failed);
        EXPECT_EQ(status, 503);
    }
    // A port where nothing listens: this server's port once it has stopped.
    std::string closed;
    {
        LocalHttpServer gone;
        gone.start();
        closed = gone.base() + "/ok";
    }
    int status = -7;
    EXPECT_EQ(fetchUrl(closed, &status), std::nullopt);
    EXPECT_EQ(status, 0);
    bool failed = false;
    std::optional<int64_t> known = kFileTime;
    EXPECT_EQ(fetchIfModified(closed, &known, &failed, &status), std::nullopt);
    EXPECT_TRUE(failed);
    EXPECT_EQ(status, 503);
    EXPECT_EQ(known, kFileTime);
}

// A loopback port whose listening socket never accepts and whose queue is full: the
// kernel drops further connection requests, so a connect there waits until it gives up.
class UnansweredPort final {
public:
    UnansweredPort() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listener, 0);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Fill the accept queue with connections nobody takes.
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            m_fillers.push_back(fd);
        }
    }
    ~UnansweredPort() {
        for (int fd : m_fillers) ::close(fd);
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};

TEST(HttpFetchLimits, AConnectionNeverMadeEndsAtTheConnectTimeOut) {
    UnansweredPort unanswered;
    FetchLimits limits;
    limits.connectTimeoutMs = 300;
    limits.totalTimeoutSeconds = 0;  // only the connect time-out can end it
    int status = -7;
    EXPECT_EQ(fetchUrl("http://127.0.0.1:" + std::to_string(unanswered.port()) + "/x", &status, limits),
              std::nullopt);
    EXPECT_EQ(status, 0);
}

TEST(HttpDateTest, ReadsAndWritesTheRfc1123Form) {
    EXPECT_EQ(httpDate(kFileTime), "Sun, 06 Nov 1994 08:49:37 GMT");
    EXPECT_EQ(httpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"), kFileTime);
    EXPECT_EQ(parseHttpDate("Sunday, 06-Nov-94 08:49:37 GMT"), kFileTime);
    EXPECT_EQ(parseHttpDate("Sun Nov  6 08:49:37 1994"), kFileTime);
    EXPECT_EQ(parseHttpDate("yesterday-ish"), std::nullopt);
}

}  // namespace
}  // namespace tripora::platform
