/*
 * Merges one received object into the device's databases without ever creating them. Each function
 * checks that its database exists and opens it through the shared store with creation turned off.
 * A missing or unopened database counts as success unless the store reported an error. Forecasts
 * are merged with every refreshed record dated at midnight of the device's day. Rates are merged
 * first, and Last_Update is then written in the hive.
 */
#include "device/SyncApply.h"

#include "shared/CurrencyStore.h"
#include "shared/WeatherStore.h"

namespace tripora::device {

namespace {

SyncApplyResult notStored(std::string why) {
    // A failure always carries a reason; an empty one is replaced, so stored false never comes
    // with an empty error.
    return {false, why.empty() ? "the store failed" : std::move(why)};
}

}  // namespace

SyncApplyResult applySyncForecast(platform::ObjectStore& store, std::string_view feed,
                                  const SystemTime& now) {
    if (!store.exists(kWeatherDatabase)) {
        const std::string why = store.lastError();
        // With no error the database is simply absent, which counts as success with nothing
        // written.
        return why.empty() ? SyncApplyResult{} : notStored(why);
    }
    WeatherStore weather(store.shared_from_this(), /*createIfMissing=*/false);
    // An unopened WeatherStore with no error, such as an empty one, is likewise left alone as a
    // success.
    if (!weather.isOpen())
        return weather.database().error().empty() ? SyncApplyResult{} : notStored(weather.database().error());
    SystemTime today = now;
    // Strips the time of day, so 2027-01-05 05:00:00 becomes 2027-01-05 00:00:00.000, the date
    // every refreshed forecast receives.
    today.hour = today.minute = today.second = today.milliseconds = 0;
    const FeedResult result = applyForecastFeed(weather, feed, today, FeedDating::AlwaysToday);
    if (!result.error.empty()) return notStored(result.error);
    return {};
}

SyncApplyResult applySyncRates(platform::ObjectStore& store, platform::RegistryHive& hive,
                               std::string_view rates, const SystemTime& now) {
    if (!store.exists(kCurrencyDatabase)) {
        const std::string why = store.lastError();
        return why.empty() ? SyncApplyResult{} : notStored(why);
    }
    {
        // The block ends the CurrencyStore's lifetime before the registry is written.
        CurrencyStore currencies(store.shared_from_this(), /*createIfMissing=*/false);
        if (!currencies.isOpen() && !currencies.database().error().empty())
            return notStored(currencies.database().error());
        // An unopened store with no error skips the merge but still falls through to the stamp
        // below, as does an open store with no matching lines.
        if (currencies.isOpen()) {
            const RatesResult result = applyRatesFile(currencies, rates);
            if (!result.error.empty()) return notStored(result.error);
        }
    }
    platform::RegKey key;
    // createKey makes the key when it is missing, so the first rates object on a device can stamp
    // it.
    if (hive.createKey(platform::RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Currency", &key) !=
        platform::RegStatus::Ok)
        return notStored("the registry key of the currencies could not be opened");
    SystemTime stamp = now;
    // Milliseconds are zeroed before the stamp is written.
    stamp.milliseconds = 0;
    const auto bytes = stamp.toBytes();
    if (key.setBinary(u"Last_Update", std::vector<uint8_t>(bytes.begin(), bytes.end())) !=
        platform::RegStatus::Ok)
        return notStored("the time of the rates update could not be written");
    return {};
}

}  // namespace tripora::device
