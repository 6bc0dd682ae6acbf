#include "hosts/sync/test/ProgramStores.h"

#include <gtest/gtest.h>

#include "platform/objectstore/ObjectStore.h"
#include "shared/CurrencyStore.h"
#include "shared/WeatherStore.h"

namespace tripora::testing {

void makeProgramStores(const std::filesystem::path& device) {
    auto store = platform::ObjectStore::open(device / "objectstore.db", nullptr);
    ASSERT_TRUE(store);
    CurrencyStore(store).add({u"USD", u"United States, Dollar", 0.9213, false, u""});
    WeatherRecord ny;
    ny.setCityCode(u"USNY0996");
    WeatherStore(store).add(ny);
}

double usdRate(const std::filesystem::path& device) {
    auto store = platform::ObjectStore::open(device / "objectstore.db", nullptr);
    CurrencyStore currencies(store, false);
    const auto id = currencies.findBySymbol(u"USD");
    return id ? currencies.read(id)->rate : -1;
}

}  // namespace tripora::testing
