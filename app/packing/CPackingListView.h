// The Packing List tab: a category drop-down, the tabs "Full List" and "My List" and the
// list of items with check boxes. In the Full List a tick puts the item in My List; in My
// List a tick marks it packed. Tools > "Show All / Checked / Unchecked" filter the rows by
// their tick (the menu marks the choice), "Uncheck All" unticks the rows shown after a
// question. A tap on a check box toggles it and writes the item at once; a tap on a
// description opens the item dialog; releasing Enter toggles the selected row. The
// frame's New command opens the dialog for a new item.
//
// The first tick in the Full List shows a hint once on this device ("Message"). The
// category filter, the list, the hint mark and the tick filter are kept in the registry
// (PackingSettings): each is written as soon as it changes and all four when the view
// goes.
//
// The drop-down always shows the category the list is filtered by: when the stored or
// current category is removed, the filter follows the entry the drop-down falls back to.
// "Edit Categories..." runs the Edit Categories dialog and leaves the filter as it was.
#pragma once

#include <QPointer>

#include "app/core/CTriporaView.h"
#include "app/packing/PackingItemList.h"
#include "app/packing/PackingItemStore.h"
#include "app/packing/PackingSettings.h"
#include "app/widgets/PackingCategoryStore.h"

class QTabBar;

namespace tripora {

class CategoryComboBox;
class PackingRowList;
class PackingRowModel;

class CPackingListView final : public CTriporaView {
    Q_OBJECT
public:
    CPackingListView(CTriporaDoc& doc, QWidget* parent);
    ~CPackingListView() override;

    void onInitialUpdate() override;
    bool onCommand(int commandId) override;
    void onNewEntry() override;
    void onActivate(bool active) override;

    PackingMode mode() const { return m_settings.mode; }
    int32_t tickFilter() const { return m_settings.tickFilter; }
    platform::RecordId categoryFilter() const { return m_categories.filter(); }

    // Chooses the list, the category (as picking it in the drop-down does) or the tick
    // filter (as its menu command does).
    void setMode(PackingMode mode);
    void chooseCategory(platform::RecordId value);
    // Toggles the row's tick and writes its item; the row leaves the list when the tick
    // filter no longer shows it.
    void toggleRow(int row);
    // Opens the item dialog for the row's item.
    void editRow(int row);
    // Asks, then unticks every ticked row shown (unless only unticked rows are shown).
    void uncheckAll();

    CategoryComboBox* categoryList() const { return m_combo; }
    QTabBar* listTabs() const { return m_tabs; }
    PackingRowList* list() const { return m_list; }
    const PackingRowModel& rows() const { return *m_model; }

private:
    void fillCategoryList();
    void refill();
    void markTickFilter();
    void setTickFilter(int32_t filter);
    void showTickHint();
    // Puts the item's row (when it has one) at its sorted place; the row, or -1.
    int insertSorted(const PackingItem& item);
    // Writes the item over its record and keeps the held items in step; false when the
    // record is gone (then it is dropped from the held items too).
    bool store(const PackingItem& item);

    PackingSettings m_settings;
    PackingCategoryStore m_categories;
    PackingItemStore m_items;
    // The items as the store holds them, read when the view is made and kept in step
    // with every write, so that a refill filters without reading the store again.
    PackingItemList m_all;
    PackingRowModel* m_model;
    CategoryComboBox* m_combo;
    QTabBar* m_tabs;
    PackingRowList* m_list;
};

}  // namespace tripora
