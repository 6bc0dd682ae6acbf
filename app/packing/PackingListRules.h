// The packing list as the screen shows it, without a display: which items get a row in
// which mode and with which tick filter, what a row's tick means, where a row goes in
// the sorted list, and the printable form of a row.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/packing/PackingItem.h"

namespace tripora {

class PackingCategoryFilter;
class PackingItemStore;

// The two lists: every item ("Full List", ticked = in My List) or the items in My List
// ("My List", ticked = packed). Stored as "View".
enum class PackingMode : int32_t { FullList = 0, MyList = 1 };

// The tick filter, stored as "ShowStatus" by the menu command that chose it.
inline constexpr int32_t kShowAll = 1187;
inline constexpr int32_t kShowChecked = 1188;
inline constexpr int32_t kShowUnchecked = 1189;

struct PackingRow {
    platform::RecordId id = platform::kNoRecord;
    std::u16string description;
    bool ticked = false;
    bool operator==(const PackingRow&) const = default;
};

// The row's tick: packed in My List, in My List in the Full List.
bool tickOf(const PackingItem& item, PackingMode mode);
// Whether a row with this tick shows under the tick filter (any other value shows all).
bool showsUnder(int32_t tickFilter, bool ticked);
// The row of an item, or false when the item has none: in My List only items in My
// List; then the category filter; then the tick filter.
bool rowFor(const PackingItem& item, PackingMode mode, int32_t tickFilter,
            const PackingCategoryFilter& categories, PackingRow* row);
// Every row, in the store's description order. False when the store could not be read
// to the end (the rows read so far are kept).
bool listAsShown(PackingItemStore& items, PackingMode mode, int32_t tickFilter,
                 const PackingCategoryFilter& categories, std::vector<PackingRow>* rows);
// The same from items already read, in their order.
std::vector<PackingRow> listAsShown(const std::vector<PackingItem>& items, PackingMode mode,
                                    int32_t tickFilter, const PackingCategoryFilter& categories);

// Where a row with this description goes: before the first row whose description
// compares greater than or equal to it without regard to case; the row count when none.
int sortedPosition(const std::vector<PackingRow>& rows, std::u16string_view description);

// A description on one line: each line break (CR LF, LF or CR) becomes " / ".
std::u16string oneLine(std::u16string_view description);
// A row as printed, in UTF-8: "[x] " for a ticked row, "[ ] " for another, then the
// description on one line.
std::string printableLine(const PackingRow& row);

}  // namespace tripora
