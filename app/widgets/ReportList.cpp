#include "app/widgets/ReportList.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPainter>

#include "app/widgets/ReportHeader.h"
#include "app/resources/Text.h"

namespace tripora {

namespace {
constexpr int kItemValueRole = Qt::UserRole;
}  // namespace

ReportList::ReportList(QWidget* parent) : QTreeWidget(parent), m_header(new ReportHeader(this)) {
    setHeader(m_header);
    setColumnCount(0);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list sorts itself by its own rule; the view's sorting stays off (turning it off
    // also makes the header unclickable, so clicks are switched back on).
    setSortingEnabled(false);
    m_header->setSectionsClickable(true);
    m_header->setSortIndicatorShown(false);
    connect(m_header, &QHeaderView::sectionClicked, this, &ReportList::onSectionClicked);
    connect(m_header, &QHeaderView::sectionResized, this, &ReportList::onSectionResized);
    connect(this, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { emit rowChosen(indexOfTopLevelItem(item)); });
    m_header->viewport()->installEventFilter(this);
}

int ReportList::addColumn(const QString& title, int width, Qt::Alignment alignment) {
    const int column = static_cast<int>(m_alignments.size());
    m_alignments.push_back(alignment & Qt::AlignHorizontal_Mask);
    m_orders.emplace_back();
    setColumnCount(column + 1);
    headerItem()->setText(column, title);
    headerItem()->setTextAlignment(column, m_alignments.back() | Qt::AlignVCenter);
    setColumnWidth(column, width);
    updateSectionModes();
    return column;
}

void ReportList::deleteAllColumns() {
    m_alignments.clear();
    m_orders.clear();
    setColumnCount(0);
    m_sort = {};
    m_header->setSortMark(-1, true);
}

int ReportList::insertRow(int position, const QString& text) {
    return insertRowWithKey(position, text, 0xFFFF);
}

int ReportList::insertRowWithKey(int position, const QString& text, uint16_t key) {
    const int row = std::clamp(position, 0, rowCount());
    auto* item = new QTreeWidgetItem;
    item->setData(0, kItemValueRole, report::itemValue(key, row));
    insertTopLevelItem(row, item);
    setCellText(row, 0, text);
    return row;
}

void ReportList::setCellText(int row, int column, const QString& text) {
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return;
    item->setText(column, text);
    if (column < static_cast<int>(m_alignments.size())) {
        item->setTextAlignment(column, m_alignments[column] | Qt::AlignVCenter);
    }
}

QString ReportList::cellText(int row, int column) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(column) : QString();
}

uint32_t ReportList::itemValue(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->data(0, kItemValueRole).toUInt() : 0;
}

void ReportList::deleteRow(int row) { delete takeTopLevelItem(row); }

void ReportList::deleteAllRows() { clear(); }

int ReportList::findRow(const QString& text) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (topLevelItem(row)->text(0).compare(text, Qt::CaseInsensitive) == 0) return row;
    }
    return -1;
}

int ReportList::selectedRow() const {
    const auto selected = selectedItems();
    return selected.isEmpty() ? -1 : indexOfTopLevelItem(selected.first());
}

void ReportList::selectRow(int row) {
    if (QTreeWidgetItem* item = topLevelItem(row)) {
        setCurrentItem(item);
        item->setSelected(true);
        scrollToItem(item);
    }
}

void ReportList::clearSelectedRow() { clearSelection(); }

void ReportList::sortBy(int column, bool ascending) {
    m_sort = {column, ascending};
    m_header->setSortMark(column, ascending);

    std::vector<std::u16string> texts;
    texts.reserve(rowCount());
    for (int row = 0; row < rowCount(); ++row)
        texts.push_back(topLevelItem(row)->text(column).toStdU16String());
    const bool hasOrder = column >= 0 && column < static_cast<int>(m_orders.size());
    const std::vector<int> order =
        report::sortOrder(texts, ascending, hasOrder ? m_orders[column] : report::TextOrder{});

    QTreeWidgetItem* current = currentItem();
    const QList<QTreeWidgetItem*> selected = selectedItems();
    const QList<QTreeWidgetItem*> rows = invisibleRootItem()->takeChildren();
    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(rows.size());
    for (const int from : order) {
        QTreeWidgetItem* item = rows[from];
        const uint32_t value = item->data(0, kItemValueRole).toUInt();
        item->setData(0, kItemValueRole, report::withPosition(value, static_cast<int>(sorted.size())));
        sorted.push_back(item);
    }
    addTopLevelItems(sorted);
    if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    for (QTreeWidgetItem* item : selected) item->setSelected(true);
}

void ReportList::setColumnOrder(int column, report::TextOrder order) {
    if (column >= 0 && column < static_cast<int>(m_orders.size())) m_orders[column] = std::move(order);
}

void ReportList::onSectionClicked(int column) {
    const report::SortState next = m_sort.afterClick(column);
    sortBy(next.column, next.ascending);
}

void ReportList::fitLastColumn(int minimumWidth, int width) {
    m_minimumLastWidth = minimumWidth;
    m_givenWidth = width;
    m_fitKept = width < 0;
    applyFit();
}

int ReportList::listWidth() const { return m_givenWidth >= 0 ? m_givenWidth : viewport()->width(); }

void ReportList::applyFit() {
    const int columns = columnCount();
    if (columns == 0) return;
    int others = 0;
    for (int column = 0; column < columns - 1; ++column) others += columnWidth(column);
    m_adjusting = true;
    setColumnWidth(columns - 1, report::fittedLastWidth(listWidth(), others, m_minimumLastWidth));
    m_adjusting = false;
}

void ReportList::updateSectionModes() {
    const int columns = columnCount();
    for (int column = 0; column < columns; ++column) {
        m_header->setSectionResizeMode(
            column, report::canDragColumn(column, columns) ? QHeaderView::Interactive : QHeaderView::Fixed);
    }
}

void ReportList::onSectionResized(int column, int, int newWidth) {
    const int columns = columnCount();
    if (m_adjusting || !m_dragging || !report::canDragColumn(column, columns)) return;
    int fixed = 0;
    for (int other = 0; other < columns - 1; ++other) {
        if (other != column) fixed += columnWidth(other);
    }
    const report::DragWidths widths = report::dragWidths(listWidth(), fixed, newWidth, m_minimumLastWidth);
    m_adjusting = true;
    if (widths.dragged != newWidth) m_header->resizeSection(column, widths.dragged);
    m_header->resizeSection(columns - 1, widths.last);
    m_adjusting = false;
    m_draggedLastWidth = widths.last;
}

bool ReportList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_header->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_dragging = true;
            m_draggedLastWidth = -1;
        } else if (event->type() == QEvent::MouseButtonRelease && m_dragging) {
            // The end of a drag: the last column takes the width computed for it.
            m_dragging = false;
            if (m_draggedLastWidth >= 0 && columnCount() > 0) {
                m_adjusting = true;
                m_header->resizeSection(columnCount() - 1, m_draggedLastWidth);
                m_adjusting = false;
            }
        }
    }
    return QTreeWidget::eventFilter(watched, event);
}

bool ReportList::viewportEvent(QEvent* event) {
    const bool handled = QTreeWidget::viewportEvent(event);
    if (event->type() == QEvent::Resize && m_fitKept) applyFit();
    return handled;
}

void ReportList::keyPressEvent(QKeyEvent* event) {
    QTreeWidget::keyPressEvent(event);
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && currentItem()) {
        emit rowChosen(indexOfTopLevelItem(currentItem()));
    }
}

void ReportList::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    m_emptyMessageDrawn = rowCount() == 0;
    if (!m_emptyMessageDrawn) return;
    QPainter painter(viewport());
    const QRect area = report::emptyMessageArea(viewport()->size());
    painter.fillRect(area, Qt::white);
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip,
                     QString::fromUtf16(text::kNoItemsToDisplay));
}

}  // namespace tripora
