// One item of the packing list (a record of TpPackingList): its category, whether it is
// in My List, whether it is packed, and its description (which may hold line breaks).
#pragma once

#include <string>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

struct PackingItem {
    platform::RecordId id = platform::kNoRecord;  // 0 until stored
    platform::RecordId category = 0;              // a category's record id, or kNoCategoryId
    bool inMyList = false;
    bool packed = false;
    std::u16string description;

    // Reads the four fields; missing properties read as 0 and the empty text.
    static PackingItem fromRecord(const platform::Record& record);
    // A whole record: the four fields and the reserved properties (0, 0 and ""), in the
    // store's property order.
    platform::Record toRecord() const;
    // Sets the four fields on a record read from the store, keeping its other properties.
    void applyTo(platform::Record& record) const;

    bool operator==(const PackingItem&) const = default;
};

}  // namespace tripora
