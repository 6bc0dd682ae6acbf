#include "app/core/CategoryStore.h"

#include "app/core/TextTableReader.h"
#include "app/resources/Text.h"

namespace tripora {

namespace {
using platform::Record;
using platform::RecordId;

const platform::SortSpec kByName{platform::PropKind::String, kPropCategoryName, 0};

bool isReserved(RecordId id) { return id == kAllCategoriesId || id == kNoCategoryId || id == kEditCategoriesId; }
}  // namespace

void CategoryRecord::setFieldFromText(int index, const std::u16string& text) {
    if (index == 0) name = text;
}

Record CategoryRecord::toRecord() const {
    Record r;
    r.set(kPropCategoryName, name);
    r.set(kPropCategoryActive, active);
    return r;
}

void CategoryRecord::fromRecord(const Record& record) {
    name = record.string(kPropCategoryName).value_or(u"");
    active = record.uint32(kPropCategoryActive).value_or(0);
}

bool CategoryStore::openOrCreate(std::shared_ptr<platform::ObjectStore> store, std::u16string_view name,
                                 uint32_t type, unsigned tableId) {
    m_store = std::move(store);
    if (!m_store) return false;
    if (m_store->exists(name)) return m_db.open(m_store, name, &kByName);
    platform::ObjectStore::Transaction tx(*m_store);
    if (!m_store->create(name, type, {kByName})) return false;
    m_db.open(m_store, name, &kByName);
    CategoryRecord record;
    seedFromTable(tableId, record);
    return tx.commit() && m_db.isOpen();
}

void CategoryStore::seedFromTable(unsigned tableId, CategoryRecord& record) {
    if (tableId == 0) return;
    auto reader = TextTableReader::forTable(tableId);
    readTable(reader, [&](int index, const std::u16string& field) { record.setFieldFromText(index, field); },
              [&] { m_db.write(record.toRecord(), platform::WriteMode::Add); });
}

bool CategoryStore::matchesFilter(RecordId id) {
    if (m_filter == kAllCategoriesId) return true;
    if (m_filter == kNoCategoryId) return id == kNoCategoryId || isActive(id) == 0;
    return id == m_filter;
}

bool CategoryStore::remove(RecordId id) {
    if (m_db.seekToIndex(0) == platform::kNoRecord || !m_db.seekToRecord(id)) return false;
    Record r;
    if (!m_db.readCurrent(r)) return false;
    r.set(kPropCategoryActive, uint32_t{0});
    return m_db.write(r, platform::WriteMode::Replace) != platform::kNoRecord;
}

bool CategoryStore::setActive(RecordId id, uint32_t value) {
    if (!readById(id)) return false;
    m_current.active = value;
    return m_db.write(m_current.toRecord(), platform::WriteMode::Replace) != platform::kNoRecord;
}

uint32_t CategoryStore::isActive(RecordId id) { return readById(id) ? m_current.active : 0; }

void CategoryStore::fillSelectionList(ListSink& list, bool includeAll) {
    list.clear();
    int position = 0;
    if (includeAll) addListEntry(list, position++, text::kAllCategories, kAllCategoriesId);
    addListEntry(list, position++, text::kNoCategories, kNoCategoryId);
    for (RecordId id = seekFirst(); id; id = seekNext()) {
        if (m_current.active) addListEntry(list, list.count(), m_current.name, id);
    }
    addListEntry(list, list.count(), text::kEditCategories, kEditCategoriesId);
    int selected = 0;
    for (int i = 0; i < list.count(); ++i) {
        const uint32_t data = list.data(i);
        if (data == m_filter && (m_filter != kAllCategoriesId || includeAll)) {
            selected = i;
            break;
        }
    }
    list.select(selected);
}

bool CategoryStore::addListEntry(ListSink& list, int position, const std::u16string& text, uint32_t data) {
    return list.insert(position, text, data);
}

void CategoryStore::enumerateInto(ListSink& list) {
    list.clear();
    int row = 0;
    Record r;
    for (RecordId id = m_db.seekToIndex(0); id; id = m_db.seekNext()) {
        if (!m_db.readCurrent(r)) continue;
        CategoryRecord c;
        c.fromRecord(r);
        if (insertRow(list, row, c.name, id) >= 0) ++row;
    }
}

int CategoryStore::insertRow(ListSink& list, int row, const std::u16string& name, RecordId id) {
    if (!isActive(id)) return -1;
    return list.insert(row, name, id) ? row : -1;
}

RecordId CategoryStore::seekFirst() {
    m_currentId = m_db.seekToIndex(0);
    Record r;
    if (m_currentId && m_db.readCurrent(r)) m_current.fromRecord(r);
    return m_currentId;
}

RecordId CategoryStore::seekNext() {
    m_currentId = m_db.seekNext();
    Record r;
    if (m_currentId && m_db.readCurrent(r)) m_current.fromRecord(r);
    return m_currentId;
}

bool CategoryStore::readById(RecordId id) {
    if (isReserved(id) || !m_db.seekToRecord(id)) return false;
    Record r;
    if (!m_db.readCurrent(r)) return false;
    m_current.fromRecord(r);
    m_currentId = id;
    return true;
}

RecordId CategoryStore::findByName(std::u16string_view name) {
    const platform::Property wanted{kPropCategoryName, std::u16string(name)};
    Record r;
    for (RecordId id = m_db.seekValueFirst(wanted); id; id = m_db.seekValueNext(wanted)) {
        if (m_db.readCurrent(r) && r.uint32(kPropCategoryActive).value_or(0)) return id;
    }
    return platform::kNoRecord;
}

RecordId CategoryStore::add(const CategoryRecord& record) {
    return m_db.write(record.toRecord(), platform::WriteMode::Add);
}

bool CategoryStore::deleteRecord(RecordId id) { return m_db.deleteRecord(id); }

std::vector<RecordId> CategoryStore::idsInOrder() {
    std::vector<RecordId> ids;
    const uint32_t count = m_db.recordCount();
    for (uint32_t i = 0; i < count; ++i) ids.push_back(m_db.seekToIndex(i));
    return ids;
}

}  // namespace tripora
