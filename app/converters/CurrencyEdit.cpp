#include "app/converters/CurrencyEdit.h"

#include <cmath>

namespace tripora {

namespace {
bool usable(double rate) { return std::isfinite(rate) && rate > 0; }
}  // namespace

std::optional<double> CurrencyEdit::shownRate(const CurrencyRecord& a, const CurrencyRecord& b) {
    if (!usable(b.rate)) return std::nullopt;
    return a.rate / b.rate;
}

bool CurrencyEdit::complete(std::u16string_view symbol, std::u16string_view name, double rate) {
    return !symbol.empty() && !name.empty() && usable(rate);
}

bool CurrencyEdit::storeExisting(CurrencyStore& store, platform::RecordId a, platform::RecordId b,
                                 std::u16string_view symbol, std::u16string_view name, double x) {
    if (!complete(symbol, name, x)) return false;
    auto currency = store.read(a);
    const auto reference = store.read(b);
    if (!currency || !reference || !usable(reference->rate)) return false;
    platform::ObjectStore::Transaction tx(*store.database().store());
    currency->name = std::u16string(name);
    currency->symbol = std::u16string(symbol);
    if (!currency->euroFixed) {
        currency->rate = reference->rate * x;
    } else if (!reference->euroFixed) {
        const double r = reference->rate * x;
        if (!usable(currency->rate)) return false;
        store.rescaleEuroGroup(r / currency->rate);
        currency->rate = r;
    }
    if (!store.write(a, *currency)) return false;
    return tx.commit();
}

platform::RecordId CurrencyEdit::addNew(CurrencyStore& store, platform::RecordId b,
                                        std::u16string_view symbol, std::u16string_view name, double x) {
    if (!complete(symbol, name, x)) return platform::kNoRecord;
    const auto reference = store.read(b);
    if (!reference || !usable(reference->rate)) return platform::kNoRecord;
    CurrencyRecord currency;
    currency.tag = u"A";
    currency.euroFixed = false;
    currency.symbol = std::u16string(symbol);
    currency.name = std::u16string(name);
    currency.rate = reference->rate * x;
    return store.add(currency);
}

}  // namespace tripora
