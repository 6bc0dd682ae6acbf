// The content server: serves a content folder (see ContentGenerator.h) over HTTP under
// the paths the device and the desktop fetch:
//   /content/tripora/weather/norvane.fcs             the forecast feed
//   /content/tripora/weather/norvane.fcs.gz          the same, gzip-compressed
//   /content/tripora/currencies/currency.dat         the rates file
//   /content/tripora/service/ppc/400/welcome.txt     the welcome text
//   /content/tripora/service/ppc/400/message.txt     the service message
// Query strings are ignored (the clients add them to get past caches). Each answer
// carries the file's time as Last-Modified; a request whose If-Modified-Since is not
// older than that time gets 304 without a body. Files are read when asked for, so a
// folder refreshed while serving is served fresh. One log line per request goes to the
// log stream.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace tripora::content {

class ContentServer final {
public:
    // `log` receives one line per request; it must outlive the server.
    ContentServer(std::filesystem::path dir, std::ostream& log);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds `host`:`port` (port 0: any free port). False with the reason in *error.
    bool bind(const std::string& host, int port, std::string* error);
    int port() const;
    // Serves until stop() is called (from any thread).
    void run();
    // Ends run() and returns once it has ended; for a server that runs or is about to.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The file of the content folder that a request path names, or empty when none.
std::string contentFileFor(const std::string& path);

}  // namespace tripora::content
