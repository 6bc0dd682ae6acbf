#include "platform/testing/SystemTzOffsets.h"

#include <cstdlib>
#include <ctime>

namespace tripora::testing {

SystemTzOffsets::SystemTzOffsets(const std::string& name) {
    if (const char* tz = std::getenv("TZ")) m_savedTz = tz;
    setenv("TZ", (":" + name).c_str(), 1);
    tzset();
}

SystemTzOffsets::~SystemTzOffsets() {
    if (m_savedTz)
        setenv("TZ", m_savedTz->c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

int32_t SystemTzOffsets::biasAt(int64_t utcSeconds) const {
    const auto t = static_cast<time_t>(utcSeconds);
    tm local{};
    localtime_r(&t, &local);
    return static_cast<int32_t>(-(local.tm_gmtoff / 60));
}

}  // namespace tripora::testing
