// Packets from outside, as the device provider takes them: any bytes are read safely
// (nothing past the delivered length), and applying what was read never adds records,
// never leaves a rate that is not a positive finite number, and leaves the stores
// readable.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "device/SyncApply.h"
#include "platform/testing/TestSupport.h"
#include "shared/CurrencyStore.h"
#include "shared/SyncPacket.h"
#include "shared/WeatherStore.h"

namespace {

struct Device {
    tripora::testing::TempDir dir;
    std::shared_ptr<tripora::platform::ObjectStore> store =
        tripora::platform::ObjectStore::open(dir.path() / "objectstore.db", nullptr);
    std::shared_ptr<tripora::platform::RegistryHive> hive =
        tripora::platform::RegistryHive::open(dir.path() / "registry.db", nullptr);
    Device() {
        tripora::CurrencyStore currencies(store);
        currencies.add({u"USD", u"United States, Dollar", 0.9213, false, u""});
        currencies.add({u"EUR", u"Euroland, Euro", 1, true, u""});
        tripora::WeatherStore weather(store);
        for (const char16_t* code : {u"USNY0996", u"UKXX0085"}) {
            tripora::WeatherRecord r;
            r.setCityCode(code);
            weather.add(r);
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Device device;
    // The delivered bytes are copied into a buffer of exactly their size, so a read past
    // the length is caught.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(bytes.get(), data, size);
    const auto packet = tripora::decodeSyncPacket(bytes.get(), size);
    if (!packet) return 0;
    if (packet->text.size() + 5 > size) std::abort();
    const tripora::SystemTime now{2027, 1, 5, 15, 12, 0, 0, 0};
    if (packet->objectType == tripora::kSyncObjectForecast) {
        if (!tripora::device::applySyncForecast(*device.store, packet->text, now).stored) std::abort();
    } else if (packet->objectType == tripora::kSyncObjectRates) {
        if (!tripora::device::applySyncRates(*device.store, *device.hive, packet->text, now).stored)
            std::abort();
    }
    tripora::CurrencyStore currencies(device.store, false);
    if (currencies.recordCount() != 2) std::abort();
    currencies.forEach([](tripora::platform::RecordId, const tripora::CurrencyRecord& c) {
        if (!std::isfinite(c.rate) || c.rate <= 0) std::abort();
    });
    tripora::WeatherStore weather(device.store, false);
    if (weather.recordCount() != 2) std::abort();
    return 0;
}
