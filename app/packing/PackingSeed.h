// The packing list's two stores, created and filled from tables 265 and 264 on first start.
#pragma once

#include <memory>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

inline constexpr char16_t kPackingListDatabase[] = u"TpPackingList";
inline constexpr char16_t kPackingCategoryDatabase[] = u"TpPackingListCategory";
inline constexpr uint32_t kPackingDatabaseType = 101;
inline constexpr uint16_t kPropItemCategory = 301;
inline constexpr uint16_t kPropItemReserved1 = 302;
inline constexpr uint16_t kPropItemInMyList = 303;
inline constexpr uint16_t kPropItemPacked = 304;
inline constexpr uint16_t kPropItemReserved2 = 305;
inline constexpr uint16_t kPropItemDescription = 306;
inline constexpr uint16_t kPropItemReserved3 = 307;

// Opens or creates (and seeds) the categories, then seeds the items when their
// database does not exist, tying each to its category's record id. Returns the number
// of items added.
int seedPackingList(const std::shared_ptr<platform::ObjectStore>& store);

}  // namespace tripora
