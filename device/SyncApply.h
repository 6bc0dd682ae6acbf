// What the device provider does with an object that arrived: the forecast feed merged
// into TpWeather and the rates file into TpCurrency, as the program merges its own
// downloads, with these differences:
//   - no database is created here: an absent (or, for forecasts, empty) store is left
//     alone; objects are only for devices on which the program made its stores;
//   - every refreshed forecast is dated today, whatever day 1's name says, and only
//     records whose line parsed are written;
//   - "Last_Update" (Software\Norvane\Tripora\Currency) is stamped with the device's local
//     time whenever TpCurrency exists, also when it holds no records or no line matched.
// Each merge is one transaction, so an object is stored wholly or not at all even while
// other processes write the same stores.
#pragma once

#include <string>
#include <string_view>

#include "platform/objectstore/ObjectStore.h"
#include "platform/registry/Registry.h"
#include "shared/SystemTime.h"

namespace tripora::device {

struct SyncApplyResult {
    bool stored = true;  // false: the store failed and nothing of the object was kept
    std::string error;   // why, when not stored
};

// Applies a forecast feed; `now` is the device's local date and time.
SyncApplyResult applySyncForecast(platform::ObjectStore& store, std::string_view feed, const SystemTime& now);

// Applies a rates file and stamps "Last_Update" with `now`. When the merge itself fails
// (a damaged store, another writer's lock past the busy time-out, a full disk) nothing
// is stamped: the rates were not refreshed, and the sender is told so that it offers
// them again.
SyncApplyResult applySyncRates(platform::ObjectStore& store, platform::RegistryHive& hive,
                               std::string_view rates, const SystemTime& now);

}  // namespace tripora::device
