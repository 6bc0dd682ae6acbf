// Forecast feeds from outside: applying any bytes never crashes and never adds records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/testing/TestSupport.h"
#include "shared/WeatherStore.h"

namespace {
struct Store {
    tripora::testing::TempDir dir;
    tripora::WeatherStore weather{tripora::platform::ObjectStore::open(dir.path() / "o.db", nullptr)};
    Store() {
        for (const char16_t* code : {u"USNY0996", u"UKXX0085", u"A", u""}) {
            tripora::WeatherRecord r;
            r.setCityCode(code);
            weather.add(r);
        }
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Store store;
    const std::string_view feed(reinterpret_cast<const char*>(data), size);
    const tripora::SystemTime today = tripora::SystemTime::fromSeconds(1799712000);  // 2027-01-12
    tripora::applyForecastFeed(store.weather, feed, today);
    if (store.weather.recordCount() != 4) std::abort();
    return 0;
}
