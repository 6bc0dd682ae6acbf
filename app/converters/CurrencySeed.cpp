#include "app/converters/CurrencySeed.h"

#include "shared/SettingsKey.h"
#include "app/core/TextTableReader.h"
#include "app/resources/Resources.h"
#include "shared/CurrencyStore.h"

namespace tripora {

namespace {
constexpr unsigned kCurrencyTable = 162;
constexpr char16_t kCurrencyKey[] = u"Software\\Norvane\\Tripora\\Currency";
}  // namespace

int seedCurrenciesIfMissing(const std::shared_ptr<platform::ObjectStore>& store) {
    if (!store || store->exists(kCurrencyDatabase)) return 0;
    platform::ObjectStore::Transaction tx(*store);
    CurrencyStore currencies(store);
    if (!currencies.isOpen()) return 0;
    const SettingsKey key(kCurrencyKey);
    for (const char16_t* name : {u"Curr_1", u"Curr_2", u"Curr_3"}) key.writeNumber(name, 0);

    int added = 0;
    CurrencyRecord currency;  // reused from line to line; the tag is set once
    currency.tag.clear();
    auto reader = TextTableReader::forTable(kCurrencyTable, u'\t');
    readTable(
        reader,
        [&](int index, const std::u16string& field) {
            switch (index) {
                case 0: currency.symbol = field; break;
                case 1: currency.euroFixed = fieldToInt(field) != 0; break;
                case 2: currency.rate = fieldToDouble(field); break;
                case 3: currency.name = field; break;
                default: break;
            }
        },
        [&] {
            if (currencies.add(currency) != platform::kNoRecord) ++added;
        });
    return tx.commit() ? added : 0;
}

}  // namespace tripora
