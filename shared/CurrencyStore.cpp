#include "shared/CurrencyStore.h"

#include <cmath>

#include "platform/text/CNumbers.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {
using platform::Record;
using platform::RecordId;

const platform::SortSpec kBySymbol{platform::PropKind::String, kPropSymbol, 0};
}  // namespace

Record CurrencyRecord::toRecord() const {
    Record r;
    r.set(kPropSymbol, symbol);
    r.set(kPropCurrencyName, name);
    r.set(kPropRate, rate);
    r.set(kPropEuroFixed, euroFixed);
    r.set(kPropTag, tag);
    return r;
}

CurrencyRecord CurrencyRecord::fromRecord(const Record& record) {
    CurrencyRecord c;
    c.symbol = record.string(kPropSymbol).value_or(u"");
    c.name = record.string(kPropCurrencyName).value_or(u"");
    c.rate = record.real(kPropRate).value_or(0);
    c.euroFixed = record.boolean(kPropEuroFixed).value_or(false);
    c.tag = record.string(kPropTag).value_or(u"");
    return c;
}

CurrencyStore::CurrencyStore(std::shared_ptr<platform::ObjectStore> store, bool createIfMissing)
    : m_store(std::move(store)) {
    if (!m_store) return;
    if (createIfMissing && !m_store->exists(kCurrencyDatabase)) {
        m_store->create(kCurrencyDatabase, kCurrencyDatabaseType, {kBySymbol});
    }
    m_db.open(m_store, kCurrencyDatabase, &kBySymbol);
}

std::optional<CurrencyRecord> CurrencyStore::read(RecordId id) {
    Record r;
    if (!m_db.seekToRecord(id) || !m_db.readCurrent(r)) return std::nullopt;
    return CurrencyRecord::fromRecord(r);
}

bool CurrencyStore::write(RecordId id, const CurrencyRecord& currency) {
    return m_db.seekToRecord(id) && m_db.write(currency.toRecord(), platform::WriteMode::Replace) != 0;
}

RecordId CurrencyStore::add(const CurrencyRecord& currency) {
    return m_db.write(currency.toRecord(), platform::WriteMode::Add);
}

bool CurrencyStore::remove(RecordId id) { return id != platform::kNoRecord && m_db.deleteRecord(id); }

RecordId CurrencyStore::findBySymbol(std::u16string_view symbol) {
    return m_db.seekValueFirst({kPropSymbol, std::u16string(symbol)});
}

void CurrencyStore::forEach(const std::function<void(RecordId, const CurrencyRecord&)>& visit) {
    Record r;
    for (RecordId id = m_db.seekToIndex(0); id; id = m_db.seekNext()) {
        if (m_db.readCurrent(r)) visit(id, CurrencyRecord::fromRecord(r));
    }
}

void CurrencyStore::rescaleEuroGroup(double factor) {
    if (!m_db.isOpen()) return;
    platform::ObjectStore::Transaction tx(*m_store);
    Record r;
    for (RecordId id = m_db.seekToIndex(0); id; id = m_db.seekNext()) {
        if (!m_db.readCurrent(r) || !r.boolean(kPropEuroFixed).value_or(false)) continue;
        r.set(kPropRate, r.real(kPropRate).value_or(0) * factor);
        m_db.write(r, platform::WriteMode::Replace);
    }
    tx.commit();
}

std::optional<float> parseRate(std::string_view field) {
    // A rate that is not a positive finite number would poison every conversion with it.
    const auto value = text::parseCFloat(field);
    if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
    return value;
}

RatesResult applyRatesFile(CurrencyStore& store, std::string_view file) {
    RatesResult result;
    file = file.substr(0, file.find('\0'));
    auto& db = store.database();
    const auto failed = [](std::string why) {
        RatesResult r;
        r.error = why.empty() ? "the currencies could not be written" : std::move(why);
        return r;
    };
    if (!store.isOpen()) return db.error().empty() ? result : failed(db.error());
    if (file.empty()) return result;
    platform::ObjectStore::Transaction tx(*db.store());
    if (!tx.active()) return failed(db.store()->lastError());
    if (store.recordCount() == 0) return db.error().empty() ? result : failed(db.error());
    Record record;
    size_t start = 0;
    while (start < file.size()) {
        // Every field ends within its own line: a line without a comma names no currency.
        size_t lineEnd = file.find('\n', start);
        if (lineEnd == std::string_view::npos) lineEnd = file.size();
        const std::string_view line = file.substr(start, lineEnd - start);
        const size_t comma = line.find(',');
        const std::string_view symbol = line.substr(0, comma == std::string_view::npos ? 0 : comma);
        if (!symbol.empty() && symbol.size() <= kMaxSymbolLength &&
            db.seekValueFirst({kPropSymbol, text::widenLatin1(symbol)}) != platform::kNoRecord) {
            if (comma + 1 < file.size() - start) {
                if (!db.readCurrent(record)) return failed(db.error());
                const std::string_view field = line.substr(comma + 1);
                const auto rate = parseRate(field.substr(0, field.find_first_of(",\r")));
                if (rate) {
                    record.set(kPropRate, static_cast<double>(*rate));
                    if (db.write(record, platform::WriteMode::Replace) == platform::kNoRecord)
                        return failed(db.error());
                    ++result.updated;
                } else {
                    ++result.rejected;
                }
            }
        } else if (!db.error().empty()) {
            return failed(db.error());
        } else {
            ++result.unknown;
        }
        start = lineEnd + 1;
    }
    if (!tx.commit()) return failed(db.store()->lastError());
    return result;
}

}  // namespace tripora
