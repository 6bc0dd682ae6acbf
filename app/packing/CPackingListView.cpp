#include "app/packing/CPackingListView.h"

#include <QAction>
#include <QMessageBox>
#include <QTabBar>
#include <QVBoxLayout>

#include "app/core/CommandIds.h"
#include "app/packing/PackingCategoryFilter.h"
#include "app/packing/PackingItemDialog.h"
#include "app/packing/PackingRowList.h"
#include "app/packing/PackingRowModel.h"
#include "app/packing/PackingSeed.h"
#include "app/packing/PackingTexts.h"
#include "app/resources/Text.h"
#include "app/widgets/CategoryComboBox.h"
#include "app/widgets/QtText.h"

namespace tripora {

namespace {
// Where My List's empty-list lines begin, below the list's top.
constexpr int kMyListEmptyTop = 50;
constexpr int kFullListEmptyTop = 4;
}  // namespace

CPackingListView::CPackingListView(CTriporaDoc& doc, QWidget* parent)
    : CTriporaView(doc, QStringLiteral("Packing List"), parent), m_categories(this) {
    setAutoFillBackground(true);
    m_model = new PackingRowModel(this);
    m_combo = new CategoryComboBox(this);
    m_tabs = new QTabBar(this);
    m_tabs->addTab(qText(text::kFullList));
    m_tabs->addTab(qText(text::kMyList));
    m_tabs->setExpanding(true);
    m_tabs->setDrawBase(false);
    m_list = new PackingRowList(m_model, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_combo);
    layout->addWidget(m_tabs);
    layout->addWidget(m_list, 1);

    connect(m_combo, &CategoryComboBox::valueChosen, this, &CPackingListView::chooseCategory);
    connect(m_tabs, &QTabBar::currentChanged, this,
            [this](int index) { setMode(index == 1 ? PackingMode::MyList : PackingMode::FullList); });
    connect(m_list, &PackingRowList::rowTapped, this, [this](int row, bool onCheckBox) {
        if (onCheckBox) {
            toggleRow(row);
        } else {
            editRow(row);
        }
    });
    connect(m_list, &PackingRowList::enterReleased, this, [this] {
        const int row = m_list->selectedRow();
        if (row >= 0) toggleRow(row);
    });
}

CPackingListView::~CPackingListView() {
    m_settings.category = m_categories.filter();
    m_settings.write();
}

void CPackingListView::onInitialUpdate() {
    m_settings = PackingSettings::read();
    const auto& store = document().store();
    m_categories.openOrCreate(store, kPackingCategoryDatabase, kPackingDatabaseType, 0);
    m_items.open(store);
    m_all.load(m_items);
    m_categories.setFilter(m_settings.category);
    fillCategoryList();
    {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(m_settings.mode == PackingMode::MyList ? 1 : 0);
    }
    refill();
}

void CPackingListView::fillCategoryList() {
    m_categories.fillSelectionList(*m_combo, true);
    // The list is filtered by what the drop-down shows, also when the category it was
    // filtered by is gone.
    const platform::RecordId shown = m_combo->selectedValue();
    if (shown != m_categories.filter()) m_categories.setFilter(shown);
    if (m_settings.category != shown) {
        m_settings.category = shown;
        m_settings.writeCategory();
    }
}

void CPackingListView::refill() {
    auto rows = listAsShown(m_all.items(), m_settings.mode, m_settings.tickFilter,
                            PackingCategoryFilter(m_categories));
    m_list->setUpdatesEnabled(false);
    m_model->setRows(std::move(rows));
    if (m_settings.mode == PackingMode::MyList) {
        m_list->setEmptyText({qText(text::kNoItemsToDisplay), qText(text::kMyListEmpty1),
                              qText(text::kMyListEmpty2), qText(text::kMyListEmpty3)},
                             kMyListEmptyTop);
    } else {
        m_list->setEmptyText({qText(text::kNoItemsToDisplay)}, kFullListEmptyTop);
    }
    m_list->setFocus();
    m_list->setUpdatesEnabled(true);
}

void CPackingListView::setMode(PackingMode mode) {
    const int index = mode == PackingMode::MyList ? 1 : 0;
    if (m_tabs->currentIndex() != index) {
        const QSignalBlocker quiet(m_tabs);
        m_tabs->setCurrentIndex(index);
    }
    if (mode == m_settings.mode) return;
    m_settings.mode = mode;
    m_settings.writeMode();
    refill();
}

void CPackingListView::chooseCategory(platform::RecordId value) {
    if (value == kEditCategoriesId) {
        // Editing the categories: the filter stays, the drop-down and the list follow
        // what the dialog changed.
        m_categories.editCategories();
        fillCategoryList();
        refill();
        return;
    }
    if (m_combo->selectedValue() != value) {
        for (int i = 0; i < m_combo->count(); ++i) {
            if (m_combo->data(i) == value) m_combo->setCurrentIndex(i);
        }
    }
    if (value == m_categories.filter()) return;
    m_categories.setFilter(value);
    m_settings.category = value;
    m_settings.writeCategory();
    refill();
}

void CPackingListView::toggleRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    const bool was = m_model->row(row).ticked;
    m_model->setTicked(row, !was);
    if (auto item = m_items.read(m_model->row(row).id)) {
        if (m_settings.mode == PackingMode::MyList) {
            item->packed = !was;
        } else {
            item->inMyList = !was;
        }
        store(*item);
    }
    if (m_settings.mode == PackingMode::FullList && !m_settings.hintShown) showTickHint();
    if (!showsUnder(m_settings.tickFilter, !was)) m_model->removeAt(row);
}

void CPackingListView::showTickHint() {
    m_settings.hintShown = true;
    m_settings.writeHintShown();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Tripora"), qText(text::kTickHint),
                    QMessageBox::Ok, this);
    box.exec();
}

void CPackingListView::editRow(int row) {
    if (row < 0 || row >= m_model->rowCount()) return;
    const platform::RecordId id = m_model->row(row).id;
    auto item = m_items.read(id);
    if (!item) {
        // Gone meanwhile: the list shows what the store holds.
        m_all.remove(id);
        refill();
        return;
    }
    PackingItemDialog dialog(*item, m_settings.mode, true, m_categories, this);
    dialog.exec();
    fillCategoryList();
    if (dialog.deleteRequested()) {
        m_model->removeAt(row);
        m_items.remove(id);
        m_all.remove(id);
        return;
    }
    if (!dialog.changed()) return;
    store(*item);
    m_model->removeAt(row);
    const int at = insertSorted(*item);
    if (at >= 0) {
        const QModelIndex index = m_model->index(at, PackingRowModel::kDescriptionColumn);
        m_list->scrollTo(index);
        m_list->setCurrentIndex(index);
    }
}

void CPackingListView::onNewEntry() {
    PackingItem item;
    const platform::RecordId filter = m_categories.filter();
    item.category = filter == kAllCategoriesId ? kNoCategoryId : filter;
    item.inMyList = true;
    item.packed = false;
    PackingItemDialog dialog(item, m_settings.mode, false, m_categories, this);
    dialog.exec();
    fillCategoryList();
    if (!dialog.changed()) return;
    item.id = m_items.add(item);
    if (item.id == platform::kNoRecord) return;
    m_all.put(item);
    const int at = insertSorted(item);
    if (at >= 0) m_list->scrollTo(m_model->index(at, PackingRowModel::kDescriptionColumn));
}

int CPackingListView::insertSorted(const PackingItem& item) {
    PackingRow row;
    if (!rowFor(item, m_settings.mode, m_settings.tickFilter, PackingCategoryFilter(m_categories), &row))
        return -1;
    const int at = sortedPosition(m_model->rows(), row.description);
    m_model->insertAt(at, std::move(row));
    return at;
}

void CPackingListView::uncheckAll() {
    const bool mine = m_settings.mode == PackingMode::MyList;
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Tripora"),
                    qText(mine ? text::kUncheckAllMine : text::kUncheckAllFull),
                    QMessageBox::Yes | QMessageBox::No, this);
    if (ask.exec() != QMessageBox::Yes || m_settings.tickFilter == kShowUnchecked) return;
    // One change for all rows: either every item is unticked or none is.
    platform::ObjectStore::Transaction tx(*document().store());
    for (int row = 0; row < m_model->rowCount(); ++row) {
        if (!m_model->row(row).ticked) continue;
        m_model->setTicked(row, false);
        if (auto item = m_items.read(m_model->row(row).id)) {
            if (mine) {
                item->packed = false;
            } else {
                item->inMyList = false;
            }
            store(*item);
        }
    }
    if (!tx.commit()) {
        // Nothing was written: the list shows the store as it is.
        m_all.load(m_items);
        refill();
    }
}

bool CPackingListView::store(const PackingItem& item) {
    if (m_items.replace(item)) {
        m_all.put(item);
        return true;
    }
    if (!m_items.read(item.id)) m_all.remove(item.id);
    return false;
}

bool CPackingListView::onCommand(int commandId) {
    switch (commandId) {
        case kCmdShowAll:
        case kCmdShowChecked:
        case kCmdShowUnchecked:
            setTickFilter(commandId);
            return true;
        case kCmdUncheckAll:
            uncheckAll();
            return true;
        default:
            return false;
    }
}

void CPackingListView::setTickFilter(int32_t filter) {
    const bool differs = filter != m_settings.tickFilter;
    m_settings.tickFilter = filter;
    markTickFilter();
    if (!differs) return;
    m_settings.writeTickFilter();
    refill();
}

void CPackingListView::onActivate(bool active) {
    if (active) markTickFilter();
}

void CPackingListView::markTickFilter() {
    // The Tools menu's three show entries are one radio choice.
    for (QAction* action : window()->findChildren<QAction*>()) {
        const int command = action->data().toInt();
        if (action->isCheckable() && command >= kCmdShowAll && command <= kCmdShowUnchecked) {
            action->setChecked(command == m_settings.tickFilter);
        }
    }
}

}  // namespace tripora
