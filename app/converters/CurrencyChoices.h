// The currency converter's choices in the registry (key kCurrencyKey): the three column
// currencies ("Curr_1".."Curr_3", record ids), the lines shown beyond the first
// ("Lines_Shown", default 2) and the base column of the rate line ("Base_Curr",
// default 0). Every read and write goes to the registry at once, so other processes see it.
#pragma once

#include <array>
#include <cstdint>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

class CurrencyStore;

inline constexpr char16_t kCurrencyKey[] = u"Software\\Norvane\\Tripora\\Currency";

struct CurrencyChoices final {
    std::array<platform::RecordId, 3> columns{};
    int linesShown = 2;  // 0..2
    int base = 0;        // 0..2

    // Reads every value; out-of-range line and base values read as their defaults.
    static CurrencyChoices read();

    // The default columns: when any column is 0, the records "USD", "EUR" and "JPY" of
    // `store` replace columns 1, 2 and 3 (a symbol not found leaves its column as it
    // was), and all three are written back. True when they were applied.
    bool applyDefaultColumns(CurrencyStore& store);

    static void writeColumn(int column, platform::RecordId id);
    static void writeLinesShown(int linesShown);
    static void writeBase(int base);
};

}  // namespace tripora
