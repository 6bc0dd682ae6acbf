// Zone files and POSIX zone rules from outside: parsing never crashes, and a zone that
// parses answers queries at any instant.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/time/Tzif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto zone = tripora::platform::TzifZone::parse(bytes)) {
        for (int64_t t : {INT64_C(-5000000000), INT64_C(0), INT64_C(1800014400), INT64_C(4000000000)}) {
            zone->typeAt(t);
        }
        zone->transitionsBetween(1798761600, 1830297600);
    }
    if (const auto rule = tripora::platform::PosixTzRule::parse(bytes.substr(0, 200))) {
        rule->transitionsInYear(2027);
        rule->typeAt(1800014400);
    }
    return 0;
}
