// A store of categories (TpPackingListCategory): records of a name (101, the sort key)
// and an active flag (102). A removed category keeps its record with the flag 0, so
// that items still naming it can be seen to have no category.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/widgets/ListSink.h"
#include "platform/objectstore/ObjectStore.h"

namespace tripora {

inline constexpr uint16_t kPropCategoryName = 101;
inline constexpr uint16_t kPropCategoryActive = 102;

// Selection values of a category list besides real record ids.
inline constexpr platform::RecordId kAllCategoriesId = 0;
inline constexpr platform::RecordId kNoCategoryId = 0xFFFFFFFE;
inline constexpr platform::RecordId kEditCategoriesId = 0xFFFFFFFF;

struct CategoryRecord {
    std::u16string name;
    uint32_t active = 1;  // a new category is in use
    // Takes field `index` of a seed-table line: field 0 is the name.
    virtual void setFieldFromText(int index, const std::u16string& text);
    virtual ~CategoryRecord() = default;
    platform::Record toRecord() const;
    void fromRecord(const platform::Record& record);
};

class CategoryStore {
public:
    virtual ~CategoryStore() = default;

    // Opens the database sorted by name; when it does not exist, creates it and seeds
    // it from table `tableId`. A database that exists is never seeded again.
    bool openOrCreate(std::shared_ptr<platform::ObjectStore> store, std::u16string_view name, uint32_t type,
                      unsigned tableId);
    bool isOpen() const { return m_db.isOpen(); }
    platform::Database& database() { return m_db; }

    // The selection filter: 0 all, kNoCategoryId items without a category, or a record id.
    platform::RecordId filter() const { return m_filter; }
    void setFilter(platform::RecordId filter) { m_filter = filter; }

    // 1. Adds one record per line of the table, the same record object reused.
    virtual void seedFromTable(unsigned tableId, CategoryRecord& record);
    // 2. Whether an item of category `id` passes the filter.
    virtual bool matchesFilter(platform::RecordId id);
    // 3. Marks the category removed; false when it is not found.
    virtual bool remove(platform::RecordId id);
    // 4. Sets the active flag.
    virtual bool setActive(platform::RecordId id, uint32_t value);
    // 5. The active flag, 0 when the record cannot be read.
    virtual uint32_t isActive(platform::RecordId id);
    // 6. "All Categories" (when asked), "No Categories", the active categories in name
    // order and "Edit Categories...", then selects the filter's entry (else the first).
    virtual void fillSelectionList(ListSink& list, bool includeAll);
    // 7. Inserts one entry; false when the insert fails.
    virtual bool addListEntry(ListSink& list, int position, const std::u16string& text, uint32_t data);
    // 8. Clears the list and inserts a row per category, through insertRow.
    virtual void enumerateInto(ListSink& list);
    // 9. Inserts the row of an active category; -1 for a removed one.
    virtual int insertRow(ListSink& list, int row, const std::u16string& name, platform::RecordId id);
    // 10. Lets the user edit the categories; whether anything changed. The plain store
    // changes nothing.
    virtual bool editCategories() { return false; }

    // Seeks that read the record into current(); each returns the id (0 at the end).
    platform::RecordId seekFirst();
    platform::RecordId seekNext();
    // Reads a record by id; fails for 0, kNoCategoryId and kEditCategoriesId.
    bool readById(platform::RecordId id);
    // The active category of that name; 0 when none (a removed one's name can be reused).
    platform::RecordId findByName(std::u16string_view name);
    platform::RecordId add(const CategoryRecord& record);
    // Deletes the record (0 = the current one).
    bool deleteRecord(platform::RecordId id);
    const CategoryRecord& current() const { return m_current; }
    // Record ids by position in name order.
    std::vector<platform::RecordId> idsInOrder();

protected:
    platform::Database m_db;
    std::shared_ptr<platform::ObjectStore> m_store;
    platform::RecordId m_filter = kAllCategoriesId;
    platform::RecordId m_currentId = platform::kNoRecord;
    CategoryRecord m_current;
};

}  // namespace tripora
