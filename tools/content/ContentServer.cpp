#include "tools/content/ContentServer.h"

#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/device/ReadFile.h"
#include "platform/net/HttpFetch.h"
#include "tools/content/ContentGenerator.h"

namespace tripora::content {

namespace {

// Largest file served: the content files are a few hundred kilobytes at most.
constexpr size_t kMaxFile = 64u << 20;

std::string logTime() {
    const time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

}  // namespace

std::string contentFileFor(const std::string& path) {
    static const std::pair<const char*, const char*> kPaths[] = {
        {"/content/tripora/weather/norvane.fcs", kFeedFile},
        {"/content/tripora/weather/norvane.fcs.gz", kGzipFeedFile},
        {"/content/tripora/currencies/currency.dat", kRatesFile},
        {"/content/tripora/service/ppc/400/welcome.txt", kWelcomeFile},
        {"/content/tripora/service/ppc/400/message.txt", kMessageFile},
    };
    for (const auto& [url, file] : kPaths) {
        if (path == url) return file;
    }
    return {};
}

struct ContentServer::Impl {
    std::filesystem::path dir;
    std::ostream& log;
    std::mutex logMutex;
    httplib::Server server;
    int port = 0;
    std::atomic<bool> done{false};

    Impl(std::filesystem::path d, std::ostream& l) : dir(std::move(d)), log(l) {}

    void answer(const httplib::Request& req, httplib::Response& res) {
        const std::string file = contentFileFor(req.path);
        struct stat st {};
        std::string body;
        if (file.empty() || ::stat((dir / file).c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            platform::readFileUpTo(dir / file, kMaxFile, &body) != platform::ReadFileStatus::Ok) {
            res.status = 404;
            res.set_content("Not found\n", "text/plain");
            return;
        }
        const int64_t modified = st.st_mtim.tv_sec;
        res.set_header("Last-Modified", platform::httpDate(modified));
        if (req.has_header("If-Modified-Since")) {
            const auto since = platform::parseHttpDate(req.get_header_value("If-Modified-Since"));
            if (since && *since >= modified) {
                res.status = 304;
                return;
            }
        }
        const bool gz = file == kGzipFeedFile;
        res.set_content(std::move(body), gz ? "application/gzip" : "text/plain; charset=windows-1252");
    }

    void writeLog(const httplib::Request& req, const httplib::Response& res) {
        std::string target = req.path;
        if (!req.params.empty() || req.target.find('?') != std::string::npos) {
            target = req.target;
        }
        std::lock_guard lock(logMutex);
        log << logTime() << " " << req.remote_addr << " \"" << req.method << " " << target << "\" "
            << res.status << " " << res.body.size() << " \"" << req.get_header_value("User-Agent") << "\""
            << std::endl;
    }
};

ContentServer::ContentServer(std::filesystem::path dir, std::ostream& log)
    : m_impl(std::make_unique<Impl>(std::move(dir), log)) {
    auto* impl = m_impl.get();
    const auto handler = [impl](const httplib::Request& req, httplib::Response& res) {
        impl->answer(req, res);
    };
    impl->server.Get(".*", handler);
    // Logged once the answer is made and before it is sent, so a client that has its
    // answer finds the line already written.
    impl->server.set_post_routing_handler(
        [impl](const httplib::Request& req, httplib::Response& res) { impl->writeLog(req, res); });
    impl->server.set_keep_alive_timeout(5);
}

ContentServer::~ContentServer() = default;

bool ContentServer::bind(const std::string& host, int port, std::string* error) {
    if (port == 0) {
        m_impl->port = m_impl->server.bind_to_any_port(host);
    } else {
        m_impl->port = m_impl->server.bind_to_port(host, port) ? port : -1;
    }
    if (m_impl->port <= 0) {
        *error = "cannot listen on " + host + ":" + std::to_string(port) +
                 " (in use, or not an address of this machine)";
        return false;
    }
    return true;
}

int ContentServer::port() const { return m_impl->port; }

void ContentServer::run() {
    m_impl->server.listen_after_bind();
    m_impl->done = true;
}

void ContentServer::stop() {
    // A stop that comes before the serving loop has started would be lost: repeat it
    // until the loop has ended.
    while (!m_impl->done) {
        if (m_impl->server.is_running()) m_impl->server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace tripora::content
