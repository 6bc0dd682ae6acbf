// A real HTTP server on 127.0.0.1 at an ephemeral port, run on its own thread for the
// life of the object, for the tests of everything that fetches. Handlers are those of
// cpp-httplib; the server also keeps every request it answered (path, query and
// headers), so a test can check what was sent.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tripora::testing {

struct SeenRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    // The values of a header as sent (several when the header came more than once).
    std::vector<std::string> values(const std::string& name) const;
};

class LocalHttpServer final {
public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    // Handlers are set up before start().
    httplib::Server& server() { return m_server; }
    // Binds and starts serving; the server is answering when this returns.
    void start();
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    std::string base() const;

    std::vector<SeenRequest> requests() const;
    size_t requestCount() const;

    // Waits up to `timeout` unless the server stops meanwhile; false once it stops.
    // Handlers that dribble data wait this way, so stopping never hangs on them.
    bool pause(std::chrono::milliseconds timeout);

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
    std::vector<SeenRequest> m_requests;
};

}  // namespace tripora::testing
