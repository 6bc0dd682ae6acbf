// The packing list's choices kept in the registry under
// "Software\\Norvane\\Tripora\\PackingList": the category filter ("Category"), the list
// shown ("View"), whether the tick hint was shown ("Message") and the tick filter
// ("ShowStatus"). The screen writes each one as soon as it changes, and all four when
// it goes, so that a program that ends abruptly loses no choice.
#pragma once

#include <cstdint>

#include "app/packing/PackingListRules.h"

namespace tripora {

inline constexpr char16_t kPackingListKey[] = u"Software\\Norvane\\Tripora\\PackingList";

struct PackingSettings {
    uint32_t category = 0;  // 0 all, kNoCategoryId, or a category's record id
    PackingMode mode = PackingMode::FullList;
    bool hintShown = false;
    int32_t tickFilter = kShowAll;

    // Reads the four values with their defaults (0, 0, 0, 1187). A "View" other than 1 is
    // the Full List; a "ShowStatus" other than the three commands shows all.
    static PackingSettings read();
    void write() const;
    void writeCategory() const;
    void writeMode() const;
    void writeHintShown() const;
    void writeTickFilter() const;

    bool operator==(const PackingSettings&) const = default;
};

}  // namespace tripora
