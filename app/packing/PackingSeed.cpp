#include "app/packing/PackingSeed.h"

#include "app/core/CategoryStore.h"
#include "app/core/TextTableReader.h"

namespace tripora {

namespace {
constexpr unsigned kCategoryTable = 265;
constexpr unsigned kItemTable = 264;
}  // namespace

int seedPackingList(const std::shared_ptr<platform::ObjectStore>& store) {
    if (!store) return 0;
    std::vector<platform::RecordId> categoryIds;
    {
        CategoryStore categories;
        categories.openOrCreate(store, kPackingCategoryDatabase, kPackingDatabaseType, kCategoryTable);
        categoryIds = categories.idsInOrder();
    }
    if (store->exists(kPackingListDatabase)) return 0;

    const platform::SortSpec byDescription{platform::PropKind::String, kPropItemDescription,
                                           platform::kSortGeneric};
    platform::ObjectStore::Transaction tx(*store);
    if (!store->create(kPackingListDatabase, kPackingDatabaseType, {byDescription})) return 0;
    platform::Database items;
    if (!items.open(store, kPackingListDatabase, &byDescription)) return 0;
    int added = 0;
    platform::RecordId category = kNoCategoryId;
    std::u16string description;
    auto reader = TextTableReader::forTable(kItemTable, u'\t');
    readTable(
        reader,
        [&](int index, const std::u16string& field) {
            if (index == 0) {
                const int position = fieldToInt(field);
                // A position past the categories there are gives an item without one.
                category = position >= 0 && static_cast<size_t>(position) < categoryIds.size()
                               ? categoryIds[static_cast<size_t>(position)]
                               : kNoCategoryId;
            } else if (index == 1) {
                description = field;
            }
        },
        [&] {
            platform::Record r;
            r.set(kPropItemCategory, category);
            r.set(kPropItemReserved1, uint32_t{0});
            r.set(kPropItemInMyList, uint16_t{0});
            r.set(kPropItemPacked, uint16_t{0});
            r.set(kPropItemReserved2, uint16_t{0});
            r.set(kPropItemDescription, description);
            r.set(kPropItemReserved3, std::u16string());
            if (items.write(r, platform::WriteMode::Add) != platform::kNoRecord) ++added;
        });
    return tx.commit() ? added : 0;
}

}  // namespace tripora
