// The rows of the packing list as a two-column table for the list on the screen: the
// first column holds only the row's check box, the second its description on one line.
// Rows at odd positions have the list's tinted background. The model holds what
// PackingListRules computed; it decides nothing.
#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "app/packing/PackingListRules.h"

namespace tripora {

class PackingRowModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kCheckColumn = 0;
    static constexpr int kDescriptionColumn = 1;

    explicit PackingRowModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const std::vector<PackingRow>& rows() const { return m_rows; }
    const PackingRow& row(int position) const { return m_rows[static_cast<size_t>(position)]; }
    void setRows(std::vector<PackingRow> rows);
    void insertAt(int position, PackingRow row);
    void removeAt(int position);
    void setTicked(int position, bool ticked);

private:
    std::vector<PackingRow> m_rows;
};

}  // namespace tripora
