#include "shared/WeatherStore.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/text/Utf.h"

namespace tripora {

namespace {

using platform::Record;

template <typename T>
std::vector<uint8_t> packArray(const std::array<T, 5>& values) {
    std::vector<uint8_t> out(10);
    for (int i = 0; i < 5; ++i) {
        const auto v = static_cast<uint16_t>(values[i]);
        out[2 * i] = static_cast<uint8_t>(v);
        out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return out;
}

template <typename T>
bool unpackArray(const platform::Property* property, std::array<T, 5>* values) {
    const auto* blob = property ? std::get_if<std::vector<uint8_t>>(&property->value) : nullptr;
    if (!blob || blob->size() != 10) return false;
    for (int i = 0; i < 5; ++i) (*values)[i] = static_cast<T>((*blob)[2 * i] | ((*blob)[2 * i + 1] << 8));
    return true;
}

// The C library's atoi, on a field that ends at its length rather than at a NUL.
int32_t atoiField(std::string_view field) {
    char buf[32];
    const size_t n = std::min(field.size(), sizeof buf - 1);
    std::memcpy(buf, field.data(), n);
    buf[n] = '\0';
    return static_cast<int32_t>(std::strtol(buf, nullptr, 10));
}

// Fields of a feed line: each runs to the next '|' or the end of the line, and the
// reader steps over it and exactly one separator.
class FieldReader {
public:
    explicit FieldReader(std::string_view text) : m_text(text) {}
    std::optional<std::string_view> next() {
        if (m_pos >= m_text.size()) return std::nullopt;
        const size_t bar = m_text.find('|', m_pos);
        const size_t end = bar == std::string_view::npos ? m_text.size() : bar;
        const std::string_view field = m_text.substr(m_pos, end - m_pos);
        m_pos = end + 1;
        return field;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

constexpr std::string_view kDayNames = "SUNMONTUEWEDTHUFRISAT";

// The weekday (Sunday 0) a feed's day name names, or -1 when the field is not one of
// the seven names as a whole: a fragment such as "ONT" or a stray word names no day.
int weekdayOfName(std::string_view name) {
    if (name.size() != 3) return -1;
    for (size_t at = 0; at < kDayNames.size(); at += 3) {
        if (kDayNames.substr(at, 3) == name) return static_cast<int>(at / 3);
    }
    return -1;
}

}  // namespace

void WeatherRecord::reset() {
    m_cityCode.clear();
    m_date.fill(0);
    m_conditions.fill(0);
    m_lows.fill(0);
    m_highs.fill(0);
}

Record WeatherRecord::toRecord() const {
    Record r;
    storeInto(r);
    return r;
}

void WeatherRecord::storeInto(Record& r) const {
    r.set(kPropCityCode, m_cityCode);
    r.set(kPropForecastDate, std::vector<uint8_t>(m_date.begin(), m_date.end()));
    r.set(kPropConditions, packArray(m_conditions));
    r.set(kPropLowTemps, packArray(m_lows));
    r.set(kPropHighTemps, packArray(m_highs));
}

bool WeatherRecord::fromRecord(const Record& record) {
    reset();
    bool ok = true;
    const platform::Property* code = record.find(kPropCityCode);
    if (const auto* text = code ? std::get_if<std::u16string>(&code->value) : nullptr)
        m_cityCode = *text;
    else
        ok = false;
    const platform::Property* date = record.find(kPropForecastDate);
    const auto* bytes = date ? std::get_if<std::vector<uint8_t>>(&date->value) : nullptr;
    if (bytes && bytes->size() == 16)
        std::memcpy(m_date.data(), bytes->data(), 16);
    else
        ok = false;
    ok = unpackArray(record.find(kPropConditions), &m_conditions) && ok;
    ok = unpackArray(record.find(kPropLowTemps), &m_lows) && ok;
    ok = unpackArray(record.find(kPropHighTemps), &m_highs) && ok;
    return ok;
}

WeatherStore::WeatherStore(std::shared_ptr<platform::ObjectStore> store, bool createIfMissing)
    : m_store(std::move(store)) {
    if (!m_store) return;
    const platform::SortSpec byCode{platform::PropKind::String, kPropCityCode, 0};
    if (createIfMissing && !m_store->exists(kWeatherDatabase)) {
        m_store->create(kWeatherDatabase, kWeatherDatabaseType, {byCode});
    }
    m_db.open(m_store, kWeatherDatabase, &byCode);
}

std::optional<WeatherRecord> WeatherStore::find(std::u16string_view cityCode) {
    if (!m_db.isOpen()) return std::nullopt;
    if (m_db.seekValueFirst({kPropCityCode, std::u16string(cityCode)}) == platform::kNoRecord)
        return std::nullopt;
    Record r;
    if (!m_db.readCurrent(r)) return std::nullopt;
    WeatherRecord w;
    w.fromRecord(r);
    return w;
}

platform::RecordId WeatherStore::add(const WeatherRecord& record) {
    return m_db.write(record.toRecord(), platform::WriteMode::Add);
}

bool parseFeedLine(std::string_view line, const SystemTime& today, WeatherRecord& record) {
    FieldReader fields(line.substr(0, line.find('\n')));
    const auto code = fields.next();
    if (!code) return false;
    record.setCityCode(text::widenLatin1(code->substr(0, kMaxCityCodeLength)));
    std::array<uint16_t, 5> conditions{};
    std::array<int16_t, 5> lows{}, highs{};
    for (int day = 0; day < 5; ++day) {
        const auto name = fields.next();
        const auto high = fields.next();
        const auto low = fields.next();
        const auto condition = fields.next();
        if (!condition) return false;
        if (day == 0) {
            // The first day's name fixes the date of day 1; a field that is no day name
            // leaves it today rather than counting as Sunday.
            const int weekday = weekdayOfName(*name);
            if (weekday == (today.dayOfWeek + 6) % 7)
                record.setForecastDate(today.addDays(-1));
            else if (weekday == (today.dayOfWeek + 1) % 7)
                record.setForecastDate(today.addDays(1));
        }
        highs[day] =
            !high->empty() && (*high)[0] == '*' ? kHighNotGiven : static_cast<int16_t>(atoiField(*high));
        lows[day] = static_cast<int16_t>(atoiField(*low));
        conditions[day] = static_cast<uint16_t>(atoiField(*condition));
    }
    record.setHighs(highs);
    record.setLows(lows);
    record.setConditions(conditions);
    return true;
}

FeedResult applyForecastFeed(WeatherStore& store, std::string_view feed, const SystemTime& today,
                             FeedDating dating) {
    FeedResult result;
    feed = feed.substr(0, feed.find('\0'));
    auto& db = store.database();
    const auto failed = [](std::string why) {
        FeedResult r;
        r.error = why.empty() ? "the forecasts could not be written" : std::move(why);
        return r;
    };
    if (!store.isOpen()) return db.error().empty() ? result : failed(db.error());
    SystemTime day = today;
    day.hour = day.minute = day.second = day.milliseconds = 0;

    size_t start = feed.find('\n');
    if (start == std::string_view::npos) return result;
    ++start;
    platform::ObjectStore::Transaction tx(*db.store());
    if (!tx.active()) return failed(db.store()->lastError());
    if (store.recordCount() == 0) return db.error().empty() ? result : failed(db.error());
    Record record;
    while (start < feed.size()) {
        size_t lineEnd = feed.find('\n', start);
        if (lineEnd == std::string_view::npos) lineEnd = feed.size();
        // Every field ends within its own line, so each line is read once.
        const std::string_view line = feed.substr(start, lineEnd - start);
        const auto code = FieldReader(line).next().value_or(std::string_view());
        // A code too long for the parser's buffer can name no record.
        if (code.empty() || code.size() > kMaxCityCodeLength ||
            db.seekValueFirst({kPropCityCode, text::widenLatin1(code)}) == platform::kNoRecord) {
            if (!db.error().empty()) return failed(db.error());
            ++result.unknown;
        } else {
            if (!db.readCurrent(record)) return failed(db.error());
            WeatherRecord w;
            w.fromRecord(record);
            w.setForecastDate(day);
            if (parseFeedLine(line, day, w)) {
                if (dating == FeedDating::AlwaysToday) w.setForecastDate(day);
                w.storeInto(record);
                if (db.write(record, platform::WriteMode::Replace) == platform::kNoRecord)
                    return failed(db.error());
                ++result.refreshed;
            } else {
                ++result.failed;
            }
        }
        start = lineEnd + 1;
    }
    if (!tx.commit()) return failed(db.store()->lastError());
    return result;
}

std::optional<int> forecastAge(const WeatherRecord& record, const SystemTime& cityLocalTime) {
    const SystemTime date = record.forecastDate();
    const auto from = date.toSeconds();
    const auto to = cityLocalTime.toSeconds();
    if (!from || !to) return std::nullopt;
    return static_cast<int>(std::trunc(static_cast<double>(*to - *from) / 86400.0));
}

}  // namespace tripora
