#include "app/online/UpdateFlow.h"

#include <chrono>
#include <cstdio>
#include <random>

#include "app/core/CTriporaDoc.h"
#include "shared/SettingsKey.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/text/Utf.h"
#include "platform/time/DeviceClock.h"
#include "shared/CurrencyStore.h"
#include "shared/NotifyTodayItem.h"
#include "shared/SystemTime.h"
#include "shared/WeatherStore.h"

namespace tripora {

namespace {

constexpr char16_t kCurrencyKey[] = u"Software\\Norvane\\Tripora\\Currency";

// The pseudo-random numbers of one operation (mirror number, cache-busting number),
// seeded with the millisecond tick count when the operation starts.
class OperationRandom final {
public:
    OperationRandom()
        : m_engine(static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now().time_since_epoch())
                                             .count())) {}
    int nextDigit() { return static_cast<int>(m_engine() % 10); }

private:
    std::minstd_rand m_engine;
};

int64_t deviceLocalNow(const UpdateSettings& settings) {
    return platform::DeviceClock(platform::deviceDirectory(), settings.clock).localSeconds();
}

// A 16-byte registry value: nothing when missing; its bytes, whatever their count, when
// present.
std::optional<std::vector<uint8_t>> readRecordValue(const SettingsKey& key, std::u16string_view name) {
    std::vector<uint8_t> buffer(256);
    uint32_t size = static_cast<uint32_t>(buffer.size());
    if (!key.readBytes(name, buffer.data(), &size, nullptr)) return std::nullopt;
    buffer.resize(size);
    return buffer;
}

void writeRecordValue(const SettingsKey& key, std::u16string_view name, const SystemTime& time) {
    const auto bytes = time.toBytes();
    key.writeBytes(name, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::optional<int64_t> secondsOf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() != SystemTime::kSize) return std::nullopt;
    return SystemTime::fromBytes(bytes.data()).toSeconds();
}

// Fetches the file at `path` of a random mirror. Nothing when the location is unusable.
std::optional<std::string> fetchFromMirror(const UpdateSettings& settings, const char* path,
                                           UpdateOutcome* outcome) {
    OperationRandom random;
    if (!settings.content) {
        // Said where the user who set it can see it; the update fails as offline.
        outcome->error = settings.contentError;
        std::fprintf(stderr, "Tripora: %s\n", settings.contentError.c_str());
        return std::nullopt;
    }
    const std::string url = settings.content->mirrorUrl(random.nextDigit(), path);
    auto body = platform::fetchUrl(url, &outcome->status, settings.limits);
    outcome->fetched = body.has_value();
    return body;
}

}  // namespace

UpdateSettings UpdateSettings::forDevice() {
    UpdateSettings s;
    s.content = ContentLocation::forDevice(&s.contentError);
    return s;
}

bool downloadForecast(CTriporaDoc& doc) { return downloadForecast(doc, UpdateSettings::forDevice()); }
bool downloadRates(CTriporaDoc& doc) { return downloadRates(doc, UpdateSettings::forDevice()); }
void serviceMessageStep(CTriporaDoc& doc) { serviceMessageStep(doc, UpdateSettings::forDevice()); }

bool downloadForecast(CTriporaDoc& doc, const UpdateSettings& settings, UpdateOutcome* outcome) {
    UpdateOutcome local;
    UpdateOutcome& o = outcome ? *outcome : local;
    o = {};
    bool stored = false;
    if (auto feed = fetchFromMirror(settings, kFeedPath, &o)) {
        WeatherStore weather(doc.store());
        SystemTime today = SystemTime::fromSeconds(deviceLocalNow(settings));
        today.hour = today.minute = today.second = today.milliseconds = 0;
        const FeedResult r = applyForecastFeed(weather, *feed, today);
        o.changed = r.refreshed;
        o.unknown = r.unknown;
        o.rejected = r.failed;
        o.error = r.error;
        stored = r.error.empty();
    }
    serviceMessageStep(doc, settings);
    if (settings.notifyToday) notifyTodayItem(0);
    return o.fetched && stored;
}

bool downloadRates(CTriporaDoc& doc, const UpdateSettings& settings, UpdateOutcome* outcome) {
    UpdateOutcome local;
    UpdateOutcome& o = outcome ? *outcome : local;
    o = {};
    bool stored = false;
    if (auto rates = fetchFromMirror(settings, kRatesPath, &o)) {
        // Never created here: an empty TpCurrency would keep the seeding from ever filling it.
        CurrencyStore currencies(doc.store(), false);
        const RatesResult r = applyRatesFile(currencies, *rates);
        o.changed = r.updated;
        o.unknown = r.unknown;
        o.rejected = r.rejected;
        o.error = r.error;
        stored = r.error.empty();
    }
    serviceMessageStep(doc, settings);
    return o.fetched && stored;
}

void serviceMessageStep(CTriporaDoc& doc, const UpdateSettings& settings) {
    OperationRandom random;
    const SettingsKey app(kApplicationKey);
    const int64_t now = deviceLocalNow(settings);
    const auto nextCheck = readRecordValue(app, u"Smsnc");
    const bool first = !nextCheck;
    bool due = first;
    if (nextCheck && nextCheck->size() == SystemTime::kSize) {
        const auto at = secondsOf(*nextCheck);
        due = !at || now >= *at;
        // The clock was set back: the next check comes ten days from now, not later.
        if (!due && *at - now > kServiceCheckInterval) {
            writeRecordValue(app, u"Smsnc", SystemTime::fromSeconds(now + kServiceCheckInterval));
        }
    }

    bool failed = false;
    std::optional<std::string> body;
    const auto url = [&](const char* path) {
        return settings.content ? settings.content->webUrl(path + std::to_string(random.nextDigit()))
                                : std::string();
    };
    if (due && first) {
        int status = 0;
        body = platform::fetchUrl(url(kWelcomePath), &status, settings.limits);
        failed = !body;
        // The message already on the server is not shown later as new.
        if (auto lastModified = platform::queryLastModified(url(kMessagePath), settings.limits)) {
            writeRecordValue(app, u"Smsflm", SystemTime::fromSeconds(*lastModified));
        }
        if (status == 404)
            writeRecordValue(app, u"Smsnc", SystemTime::fromSeconds(now + kServiceCheckInterval));
    } else if (due) {
        const auto seen = readRecordValue(app, u"Smsflm");
        if (seen && seen->size() == SystemTime::kSize) {
            std::optional<int64_t> lastModified = secondsOf(*seen);
            body = platform::fetchIfModified(url(kMessagePath), &lastModified, &failed, nullptr,
                                             settings.limits);
            if (body) {
                writeRecordValue(app, u"Smsflm",
                                 lastModified ? SystemTime::fromSeconds(*lastModified) : SystemTime{});
            }
        } else {
            failed = true;
            if (auto lastModified = platform::queryLastModified(url(kMessagePath), settings.limits)) {
                writeRecordValue(app, u"Smsflm", SystemTime::fromSeconds(*lastModified));
            }
        }
    }
    if (failed) return;
    if (due) writeRecordValue(app, u"Smsnc", SystemTime::fromSeconds(now + kServiceCheckInterval));
    doc.setPendingMessage(std::move(body));
}

ServiceMessage splitServiceMessage(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    const size_t bar = text.find('|');
    ServiceMessage m;
    m.title = text::widenLatin1(text.substr(0, bar));
    if (bar != std::string_view::npos) {
        // Line feeds are line breaks; a carriage return before one is part of it.
        std::string body;
        for (size_t i = bar + 1; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
            body += text[i];
        }
        m.body = text::widenLatin1(body);
    }
    return m;
}

std::optional<ServiceMessage> takePendingMessage(CTriporaDoc& doc) {
    const auto text = doc.takePendingMessageText();
    if (!text) return std::nullopt;
    ServiceMessage m = splitServiceMessage(*text);
    if (m.title.empty() && m.body.empty()) return std::nullopt;
    return m;
}

void writeRatesUpdateTime(const UpdateSettings& settings) {
    writeRecordValue(SettingsKey(kCurrencyKey), u"Last_Update",
                     SystemTime::fromSeconds(deviceLocalNow(settings)));
}

}  // namespace tripora
