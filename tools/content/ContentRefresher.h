// Keeps a content folder current while it is served: a background thread fetches the
// reference rates and the forecasts at once and then every interval, each source on its
// own (one failing does not hold the other back). A failed or partial fetch leaves the
// last good files in place; a source that asks us to wait (Retry-After) is not asked
// again before that time, even when the interval is shorter. Each fetch writes its
// outcome line to the log.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <thread>

#include "tools/content/ForecastFetch.h"
#include "tools/content/RatesFetch.h"

namespace tripora::content {

class ContentRefresher final {
public:
    // `log` must outlive the refresher.
    ContentRefresher(RatesFetchOptions rates, ForecastFetchOptions forecasts, std::chrono::seconds interval,
                     std::ostream& log);
    ~ContentRefresher();  // stops
    ContentRefresher(const ContentRefresher&) = delete;
    ContentRefresher& operator=(const ContentRefresher&) = delete;

    void start();
    // Ends the thread once a fetch under way has finished; waits for that.
    void stop();
    // How many rounds have finished (for tests that wait for one).
    int rounds() const;

private:
    void run();

    RatesFetchOptions m_rates;
    ForecastFetchOptions m_forecasts;
    std::chrono::seconds m_interval;
    std::ostream& m_log;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::atomic<bool> m_cancel{false};
    int m_rounds = 0;
    std::thread m_thread;
};

}  // namespace tripora::content
