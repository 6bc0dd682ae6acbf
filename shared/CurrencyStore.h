// Currencies: the TpCurrency database and the rates file ("currency.dat").
//
// One record per currency with its symbol, name, rate (units per one unit of a common
// reference, the euro in the seed data), the euro-fixed flag and a tag nothing reads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

inline constexpr char16_t kCurrencyDatabase[] = u"TpCurrency";
inline constexpr uint32_t kCurrencyDatabaseType = 12002;
inline constexpr uint16_t kPropSymbol = 101;
inline constexpr uint16_t kPropCurrencyName = 102;
inline constexpr uint16_t kPropRate = 103;
inline constexpr uint16_t kPropEuroFixed = 104;
inline constexpr uint16_t kPropTag = 105;
// Longest symbol a rates file line may name: currency codes have three letters, and a
// longer field is junk that no record could match.
inline constexpr size_t kMaxSymbolLength = 15;

struct CurrencyRecord {
    std::u16string symbol;
    std::u16string name;
    double rate = 0;
    bool euroFixed = false;
    std::u16string tag;

    platform::Record toRecord() const;
    static CurrencyRecord fromRecord(const platform::Record& record);
};

class CurrencyStore final {
public:
    // Opens TpCurrency sorted by symbol, creating the (empty) database when missing.
    explicit CurrencyStore(std::shared_ptr<platform::ObjectStore> store, bool createIfMissing = true);

    bool isOpen() const { return m_db.isOpen(); }
    platform::Database& database() { return m_db; }
    uint32_t recordCount() { return m_db.recordCount(); }

    std::optional<CurrencyRecord> read(platform::RecordId id);
    bool write(platform::RecordId id, const CurrencyRecord& currency);
    platform::RecordId add(const CurrencyRecord& currency);
    bool remove(platform::RecordId id);
    // The first record whose symbol equals `symbol` exactly; 0 when none.
    platform::RecordId findBySymbol(std::u16string_view symbol);
    // Every currency in symbol order.
    void forEach(const std::function<void(platform::RecordId, const CurrencyRecord&)>& visit);
    // Multiplies the rate of every euro-fixed currency by `factor`, in one transaction.
    void rescaleEuroGroup(double factor);

private:
    std::shared_ptr<platform::ObjectStore> m_store;
    platform::Database m_db;
};

struct RatesResult {
    int updated = 0;   // records whose rate was written
    int unknown = 0;   // lines whose symbol has no record
    int rejected = 0;  // lines whose rate is empty or not a number: the record keeps its rate
    // Why the store took nothing (a damaged store, a lock held past the busy time-out, a
    // read-only file, a full disk), with the counts all 0; empty when the merge was stored.
    std::string error;
};

// Reads a rate as the C library's "%f" reads it into a 32-bit float; nullopt when the
// field holds no number, or one that is not positive and finite (no conversion could
// use it).
std::optional<float> parseRate(std::string_view field);

// Merges a rates file into the store in one transaction: every line whose symbol names a
// record sets that record's rate (the 32-bit value, widened); nothing else changes. The
// text ends at its first NUL; a file does nothing to an empty store. Every field ends
// within its line, and a symbol longer than kMaxSymbolLength names nothing, so the
// merge takes time in proportion to the file. When the store fails, nothing changes and
// the result says why.
RatesResult applyRatesFile(CurrencyStore& store, std::string_view file);

}  // namespace tripora
