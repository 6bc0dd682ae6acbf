#include "platform/time/UtcSource.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "platform/time/Civil.h"

namespace tripora::platform {

int64_t SystemUtcSource::nowMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<const UtcSource> defaultUtcSource() {
    if (const char* fake = std::getenv("TRIPORA_FAKE_TIME"); fake && *fake) {
        if (const auto seconds = parseIsoSeconds(fake)) return std::make_shared<FixedUtcSource>(*seconds * 1000);
        std::cerr << "tripora: TRIPORA_FAKE_TIME='" << fake
                  << "' is not a time like 2027-01-15T12:00:00Z; using the real clock\n";
    }
    return std::make_shared<SystemUtcSource>();
}

std::optional<int64_t> parseIsoSeconds(std::string_view text) {
    if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
    auto digits = [&](size_t at, size_t n, int* out) {
        if (at + n > text.size()) return false;
        int v = 0;
        for (size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        *out = v;
        return true;
    };
    int year, month, day, hour, minute, second = 0;
    if (!digits(0, 4, &year) || text.size() < 16 || text[4] != '-' || !digits(5, 2, &month) || text[7] != '-' ||
        !digits(8, 2, &day) || (text[10] != 'T' && text[10] != ' ') || !digits(11, 2, &hour) || text[13] != ':' ||
        !digits(14, 2, &minute)) {
        return std::nullopt;
    }
    if (text.size() == 19) {
        if (text[16] != ':' || !digits(17, 2, &second)) return std::nullopt;
    } else if (text.size() != 16) {
        return std::nullopt;
    }
    if (year < 1601 || month < 1 || month > 12 || day < 1 || day > static_cast<int>(daysInMonth(year, month)) ||
        hour > 23 || minute > 59 || second > 59) {
        return std::nullopt;
    }
    return daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 + hour * 3600 +
           minute * 60 + second;
}

}  // namespace tripora::platform
