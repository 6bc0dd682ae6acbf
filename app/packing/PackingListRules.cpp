#include "app/packing/PackingListRules.h"

#include "app/packing/PackingCategoryFilter.h"
#include "app/packing/PackingItemStore.h"
#include "platform/text/Utf.h"

namespace tripora {

bool tickOf(const PackingItem& item, PackingMode mode) {
    return mode == PackingMode::MyList ? item.packed : item.inMyList;
}

bool showsUnder(int32_t tickFilter, bool ticked) {
    if (tickFilter == kShowChecked) return ticked;
    if (tickFilter == kShowUnchecked) return !ticked;
    return true;
}

bool rowFor(const PackingItem& item, PackingMode mode, int32_t tickFilter,
            const PackingCategoryFilter& categories, PackingRow* row) {
    if (mode == PackingMode::MyList && !item.inMyList) return false;
    if (!categories.passes(item.category)) return false;
    const bool ticked = tickOf(item, mode);
    if (!showsUnder(tickFilter, ticked)) return false;
    row->id = item.id;
    row->description = item.description;
    row->ticked = ticked;
    return true;
}

bool listAsShown(PackingItemStore& items, PackingMode mode, int32_t tickFilter,
                 const PackingCategoryFilter& categories, std::vector<PackingRow>* rows) {
    rows->clear();
    rows->reserve(items.count());
    PackingRow row;
    return items.forEach([&](const PackingItem& item) {
        if (rowFor(item, mode, tickFilter, categories, &row)) rows->push_back(row);
    });
}

std::vector<PackingRow> listAsShown(const std::vector<PackingItem>& items, PackingMode mode,
                                    int32_t tickFilter, const PackingCategoryFilter& categories) {
    std::vector<PackingRow> rows;
    rows.reserve(items.size());
    PackingRow row;
    for (const auto& item : items) {
        if (rowFor(item, mode, tickFilter, categories, &row)) rows.push_back(row);
    }
    return rows;
}

int sortedPosition(const std::vector<PackingRow>& rows, std::u16string_view description) {
    const std::u16string wanted = text::foldCase(description);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (text::foldCase(rows[i].description) >= wanted) return static_cast<int>(i);
    }
    return static_cast<int>(rows.size());
}

std::u16string oneLine(std::u16string_view description) {
    std::u16string line;
    line.reserve(description.size());
    for (size_t i = 0; i < description.size(); ++i) {
        const char16_t c = description[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < description.size() && description[i + 1] == u'\n') ++i;
            line += u" / ";
        } else {
            line += c;
        }
    }
    return line;
}

std::string printableLine(const PackingRow& row) {
    return (row.ticked ? "[x] " : "[ ] ") + text::toUtf8(oneLine(row.description));
}

}  // namespace tripora
