#include "app/packing/PackingRowList.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include "app/packing/PackingRowModel.h"

namespace tripora {

PackingRowList::PackingRowList(PackingRowModel* model, QWidget* parent) : QTreeView(parent) {
    setModel(model);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
    header()->hide();
    header()->setStretchLastSection(true);
    header()->setMinimumSectionSize(kCheckColumnWidth);
    header()->resizeSection(PackingRowModel::kCheckColumn, kCheckColumnWidth);
    header()->resizeSection(PackingRowModel::kDescriptionColumn, kDescriptionWidth);
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowTapped(index.row(), index.column() == PackingRowModel::kCheckColumn);
    });
}

void PackingRowList::setEmptyText(const QStringList& lines, int top) {
    m_emptyLines = lines;
    m_emptyTop = top;
    viewport()->update();
}

int PackingRowList::selectedRow() const {
    const auto rows = selectionModel()->selectedRows();
    int first = -1;
    for (const auto& index : rows) {
        if (first < 0 || index.row() < first) first = index.row();
    }
    return first;
}

QRect PackingRowList::cellRect(int row, int column) const { return visualRect(model()->index(row, column)); }

void PackingRowList::paintEvent(QPaintEvent* event) {
    QTreeView::paintEvent(event);
    m_emptyDrawn = false;
    if (model()->rowCount() > 0 || m_emptyLines.isEmpty()) return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const int lineHeight = fontMetrics().height();
    int y = m_emptyTop;
    for (const QString& line : m_emptyLines) {
        painter.drawText(QRect(0, y, viewport()->width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, line);
        y += lineHeight;
    }
    m_emptyDrawn = true;
}

void PackingRowList::keyReleaseEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()) {
        emit enterReleased();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

}  // namespace tripora
