#include "tools/content/ContentRefresher.h"

#include <sstream>

namespace tripora::content {

ContentRefresher::ContentRefresher(RatesFetchOptions rates, ForecastFetchOptions forecasts,
                                   std::chrono::seconds interval, std::ostream& log)
    : m_rates(std::move(rates)), m_forecasts(std::move(forecasts)), m_interval(interval), m_log(log) {
    m_forecasts.cancel = &m_cancel;
}

ContentRefresher::~ContentRefresher() { stop(); }

void ContentRefresher::start() {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) return;
    m_stopping = false;
    m_cancel = false;
    m_thread = std::thread([this] { run(); });
}

void ContentRefresher::stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_cancel = true;
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

int ContentRefresher::rounds() const {
    std::lock_guard lock(m_mutex);
    return m_rounds;
}

void ContentRefresher::run() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point ratesDue = Clock::now(), forecastsDue = Clock::now();
    // Each outcome goes to the log as one whole line, so it does not break into the
    // server's request lines.
    const auto logLine = [this](const std::string& text) { m_log << text << std::flush; };
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const Clock::time_point due = std::min(ratesDue, forecastsDue);
        if (m_wake.wait_until(lock, due, [this] { return m_stopping; })) break;
        lock.unlock();
        const Clock::time_point now = Clock::now();
        if (now >= ratesDue) {
            std::ostringstream line;
            const FetchOutcome o = fetchRates(m_rates, line);
            logLine(line.str());
            ratesDue = now + std::max<std::chrono::seconds>(m_interval,
                                                            std::chrono::seconds(o.retryAfter.value_or(0)));
        }
        if (now >= forecastsDue) {
            std::ostringstream line;
            const FetchOutcome o = fetchForecasts(m_forecasts, line);
            logLine(line.str());
            forecastsDue = now + std::max<std::chrono::seconds>(
                                     m_interval, std::chrono::seconds(o.retryAfter.value_or(0)));
        }
        lock.lock();
        ++m_rounds;
    }
}

}  // namespace tripora::content
