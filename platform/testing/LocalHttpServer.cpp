#include "platform/testing/LocalHttpServer.h"

#include <stdexcept>

namespace tripora::testing {

std::vector<std::string> SeenRequest::values(const std::string& name) const {
    std::vector<std::string> out;
    auto range = headers.equal_range(name);
    for (auto it = range.first; it != range.second; ++it) out.push_back(it->second);
    return out;
}

LocalHttpServer::LocalHttpServer() {
    m_server.set_keep_alive_timeout(1);
    // Kept as each request arrives, before its handler runs: also a request whose
    // answer breaks off is seen.
    m_server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({req.method, req.path, req.headers});
        return httplib::Server::HandlerResponse::Unhandled;
    });
}

void LocalHttpServer::start() {
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) throw std::runtime_error("the test server could not bind a port on 127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // Until the loop runs, a stop would be lost and the loop would never end.
    while (!m_server.is_running()) std::this_thread::yield();
}

LocalHttpServer::~LocalHttpServer() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server.stop();
    if (m_thread.joinable()) m_thread.join();
}

std::string LocalHttpServer::base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::vector<SeenRequest> LocalHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t LocalHttpServer::requestCount() const {
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool LocalHttpServer::pause(std::chrono::milliseconds timeout) {
    std::unique_lock lock(m_mutex);
    return !m_stopped.wait_for(lock, timeout, [this] { return m_stopping; });
}

}  // namespace tripora::testing
