// A report list that ties a 32-bit value (in practice a record id) to every row, so that
// the row of a record and the record of a row are found whatever the sort order. Used by
// the Edit Categories dialog and the city and currency editors.
#pragma once

#include <cstdint>
#include <vector>

#include "app/widgets/KeyedMap.h"
#include "app/widgets/ReportList.h"

namespace tripora {

class KeyedList : public ReportList {
    Q_OBJECT
public:
    explicit KeyedList(QWidget* parent = nullptr);

    // Inserts a row holding `value` under the smallest key, counting up from the number of
    // rows, that no row uses yet. Returns the row, or -1 when no key is free.
    int insertRow(int position, const QString& text, uint32_t value);
    // Forgets the row's key, then deletes the row.
    void deleteRow(int row) override;
    void deleteAllRows() override;

    // The value of the row, 0 when there is none.
    uint32_t valueOfRow(int row) const;
    // The row holding `value`, -1 when none does.
    int rowOfValue(uint32_t value) const;
    // Prepares the map for about `count` rows.
    void expect(int count) { m_map.expect(count); }

private:
    std::vector<uint16_t> rowKeys() const;

    KeyedMap m_map;
};

}  // namespace tripora
