#include "app/converters/CurrencyChoices.h"

#include "shared/SettingsKey.h"
#include "shared/CurrencyStore.h"

namespace tripora {

namespace {

constexpr const char16_t* kColumnValues[] = {u"Curr_1", u"Curr_2", u"Curr_3"};
constexpr char16_t kLinesShown[] = u"Lines_Shown";
constexpr char16_t kBase[] = u"Base_Curr";

int32_t number(const char16_t* name, int32_t defaultValue) {
    int32_t value = defaultValue;
    SettingsKey(kCurrencyKey).readNumber(name, &value, defaultValue);
    return value;
}

}  // namespace

CurrencyChoices CurrencyChoices::read() {
    CurrencyChoices choices;
    for (int c = 0; c < 3; ++c)
        choices.columns[c] = static_cast<platform::RecordId>(number(kColumnValues[c], 0));
    const int lines = number(kLinesShown, 2);
    choices.linesShown = lines >= 0 && lines <= 2 ? lines : 2;
    const int base = number(kBase, 0);
    choices.base = base >= 0 && base <= 2 ? base : 0;
    return choices;
}

bool CurrencyChoices::applyDefaultColumns(CurrencyStore& store) {
    if (columns[0] != 0 && columns[1] != 0 && columns[2] != 0) return false;
    const char16_t* const defaults[] = {u"USD", u"EUR", u"JPY"};
    for (int c = 0; c < 3; ++c) {
        const platform::RecordId id = store.findBySymbol(defaults[c]);
        if (id != platform::kNoRecord) columns[c] = id;
    }
    for (int c = 0; c < 3; ++c) writeColumn(c, columns[c]);
    return true;
}

void CurrencyChoices::writeColumn(int column, platform::RecordId id) {
    SettingsKey(kCurrencyKey).writeNumber(kColumnValues[column], static_cast<int32_t>(id));
}

void CurrencyChoices::writeLinesShown(int linesShown) {
    SettingsKey(kCurrencyKey).writeNumber(kLinesShown, linesShown);
}

void CurrencyChoices::writeBase(int base) { SettingsKey(kCurrencyKey).writeNumber(kBase, base); }

}  // namespace tripora
