#include "app/packing/PackingItem.h"

#include "app/packing/PackingSeed.h"

namespace tripora {

PackingItem PackingItem::fromRecord(const platform::Record& record) {
    PackingItem item;
    item.id = record.id();
    item.category = record.uint32(kPropItemCategory).value_or(0);
    item.inMyList = record.uint16(kPropItemInMyList).value_or(0) != 0;
    item.packed = record.uint16(kPropItemPacked).value_or(0) != 0;
    item.description = record.string(kPropItemDescription).value_or(u"");
    return item;
}

platform::Record PackingItem::toRecord() const {
    platform::Record r;
    r.set(kPropItemCategory, category);
    r.set(kPropItemReserved1, uint32_t{0});
    r.set(kPropItemInMyList, static_cast<uint16_t>(inMyList ? 1 : 0));
    r.set(kPropItemPacked, static_cast<uint16_t>(packed ? 1 : 0));
    r.set(kPropItemReserved2, uint16_t{0});
    r.set(kPropItemDescription, description);
    r.set(kPropItemReserved3, std::u16string());
    r.setId(id);
    return r;
}

void PackingItem::applyTo(platform::Record& record) const {
    record.set(kPropItemCategory, category);
    record.set(kPropItemInMyList, static_cast<uint16_t>(inMyList ? 1 : 0));
    record.set(kPropItemPacked, static_cast<uint16_t>(packed ? 1 : 0));
    record.set(kPropItemDescription, description);
}

}  // namespace tripora
