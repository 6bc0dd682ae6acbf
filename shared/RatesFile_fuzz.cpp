// Rates files from outside: merging any bytes never crashes, never adds records, and
// never stores a rate that is not a positive finite number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"

namespace {
struct Store {
    tripora::testing::TempDir dir;
    tripora::CurrencyStore currencies{tripora::platform::ObjectStore::open(dir.path() / "o.db", nullptr)};
    Store() {
        currencies.add({u"USD", u"United States, Dollar", 0.9213, false, u""});
        currencies.add({u"EUR", u"Euroland, Euro", 1, true, u""});
        currencies.add({u"A", u"A, a", 2, false, u""});
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Store store;
    tripora::applyRatesFile(store.currencies, std::string_view(reinterpret_cast<const char*>(data), size));
    if (store.currencies.recordCount() != 3) std::abort();
    store.currencies.forEach([](tripora::platform::RecordId, const tripora::CurrencyRecord& c) {
        if (!std::isfinite(c.rate) || c.rate <= 0) std::abort();
    });
    return 0;
}
