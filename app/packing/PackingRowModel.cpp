#include "app/packing/PackingRowModel.h"

#include <algorithm>

#include <QBrush>
#include <QColor>

namespace tripora {

namespace {
// The background of the rows at odd positions.
const QColor kOddRowColour(213, 213, 255);
}  // namespace

int PackingRowModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int PackingRowModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant PackingRowModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const PackingRow& r = row(index.row());
    switch (role) {
        case Qt::CheckStateRole:
            if (index.column() == kCheckColumn) return r.ticked ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::DisplayRole:
            if (index.column() == kDescriptionColumn)
                return QString::fromStdU16String(oneLine(r.description));
            return {};
        case Qt::ToolTipRole:
            if (index.column() == kDescriptionColumn) return QString::fromStdU16String(r.description);
            return {};
        case Qt::BackgroundRole:
            if (index.row() % 2 == 1) return QBrush(kOddRowColour);
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags PackingRowModel::flags(const QModelIndex& index) const {
    // Not user-checkable: a tap on the check box is the screen's to handle (it writes the
    // record), the list never flips a box by itself.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PackingRowModel::setRows(std::vector<PackingRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void PackingRowModel::insertAt(int position, PackingRow row) {
    position = std::clamp(position, 0, rowCount());
    beginInsertRows({}, position, position);
    m_rows.insert(m_rows.begin() + position, std::move(row));
    endInsertRows();
    // The rows below moved by one: their tint changed.
    if (position + 1 < rowCount()) emit dataChanged(index(position + 1, 0), index(rowCount() - 1, 1));
}

void PackingRowModel::removeAt(int position) {
    if (position < 0 || position >= rowCount()) return;
    beginRemoveRows({}, position, position);
    m_rows.erase(m_rows.begin() + position);
    endRemoveRows();
    if (position < rowCount()) emit dataChanged(index(position, 0), index(rowCount() - 1, 1));
}

void PackingRowModel::setTicked(int position, bool ticked) {
    if (position < 0 || position >= rowCount()) return;
    m_rows[static_cast<size_t>(position)].ticked = ticked;
    emit dataChanged(index(position, kCheckColumn), index(position, kCheckColumn), {Qt::CheckStateRole});
}

}  // namespace tripora
