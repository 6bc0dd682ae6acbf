// What "Currency Details" shows and writes, without a display: the rate of currency A
// against a reference currency B (one B is x A), whether it may be changed, and the
// change OK makes, including the rescale of the euro group when a euro-fixed rate moves.
#pragma once

#include <optional>
#include <string>

#include "shared/CurrencyStore.h"

namespace tripora {

struct CurrencyEdit final {
    // The rate field: 3 decimals, no sign, 14 characters, values up to 1e10.
    static constexpr int kRateDecimals = 3;

    // Rate(A) ÷ Rate(B); nothing when either record is missing or B's rate is not usable.
    static std::optional<double> shownRate(const CurrencyRecord& a, const CurrencyRecord& b);
    // The rate between two euro-fixed currencies is fixed by law: it cannot be edited.
    static bool rateLocked(const CurrencyRecord& a, const CurrencyRecord& b) {
        return a.euroFixed && b.euroFixed;
    }
    // OK needs a symbol, a name and a rate that is a positive, finite number.
    static bool complete(std::u16string_view symbol, std::u16string_view name, double rate);

    // OK for an existing currency `a` with reference `b` and the field's rate x: the
    // name and symbol are taken; the rate becomes Rate(B) × x, except that a euro-fixed
    // A against a B outside the group moves the whole group by the same factor (every
    // fixed euro rate stays), and two euro-fixed currencies keep their rates. False,
    // with nothing written, when a record is missing, the input is not complete or the
    // store refused (then the whole change is undone).
    static bool storeExisting(CurrencyStore& store, platform::RecordId a, platform::RecordId b,
                              std::u16string_view symbol, std::u16string_view name, double x);
    // OK for a new currency against `b`: a record with Tag "A", not euro-fixed, the rate
    // Rate(B) × x, added to the store. Its id, 0 when nothing was added.
    static platform::RecordId addNew(CurrencyStore& store, platform::RecordId b, std::u16string_view symbol,
                                     std::u16string_view name, double x);
};

}  // namespace tripora
