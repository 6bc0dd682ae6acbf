// A list of rows in columns with a header (report style). A click on a column header
// sorts the rows by that column's text (plainly, or in an order the column was given),
// the sort column's header shows the direction, an empty list says "No items to
// display.", and the last column can be fitted to the list's width and keeps it while the
// other columns are dragged.
//
// Every row carries a 32-bit item value: the caller's key in the high 16 bits (0xFFFF
// when none was given) and the row's position in the low 16 bits, rewritten by every
// sort (see ReportListRules.h).
#pragma once

#include <cstdint>
#include <vector>

#include <QTreeWidget>

#include "app/widgets/ReportListRules.h"

namespace tripora {

class ReportHeader;

class ReportList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ReportList(QWidget* parent = nullptr);

    // Appends a column; the alignment holds for its title and its cells. Returns its index.
    int addColumn(const QString& title, int width, Qt::Alignment alignment = Qt::AlignLeft);
    void deleteAllColumns();

    int rowCount() const { return topLevelItemCount(); }
    // Inserts a row at `position` (at the end when beyond it) with `text` in the first
    // column; its item value is 0xFFFF0000 | position. Returns the row.
    int insertRow(int position, const QString& text);
    // The same with a key: item value = key << 16 | position.
    int insertRowWithKey(int position, const QString& text, uint16_t key);
    void setCellText(int row, int column, const QString& text);
    QString cellText(int row, int column) const;
    uint32_t itemValue(int row) const;
    uint16_t keyOfRow(int row) const { return report::keyOf(itemValue(row)); }
    virtual void deleteRow(int row);
    virtual void deleteAllRows();

    // The first row whose first-column text equals `text`, ignoring case as the list's
    // own search does; -1 when none.
    int findRow(const QString& text) const;
    // The selected row, -1 when none.
    int selectedRow() const;
    void selectRow(int row);
    // Clears the selection; the current row stays.
    void clearSelectedRow();

    // Sorts the rows by the text of `column`, in the column's order, and marks its header.
    void sortBy(int column, bool ascending);
    // Gives `column` its own order for every sort (header clicks included); an empty
    // order brings back the plain case-sensitive one.
    void setColumnOrder(int column, report::TextOrder order);
    int sortedColumn() const { return m_sort.column; }
    bool sortedAscending() const { return m_sort.ascending; }

    // Gives the last column the list's width (`width`, or the list's own width when -1)
    // minus the other columns' widths, never less than `minimumWidth`. With -1 the fit is
    // kept when the list is resized. The minimum also bounds header drags.
    void fitLastColumn(int minimumWidth, int width = -1);

    // Whether the last painting of the list drew the empty-list message.
    bool emptyMessageDrawn() const { return m_emptyMessageDrawn; }

    ReportHeader* reportHeader() const { return m_header; }

signals:
    // The user picked a row: a click on it, or the up and down arrow keys.
    void rowChosen(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onSectionClicked(int column);
    void onSectionResized(int column, int oldWidth, int newWidth);
    void applyFit();
    void updateSectionModes();
    int listWidth() const;

    ReportHeader* m_header;
    report::SortState m_sort;
    std::vector<Qt::Alignment> m_alignments;
    std::vector<report::TextOrder> m_orders;
    int m_minimumLastWidth = 0;
    int m_givenWidth = -1;
    bool m_fitKept = false;
    bool m_dragging = false;
    bool m_adjusting = false;
    int m_draggedLastWidth = -1;
    bool m_emptyMessageDrawn = false;
};

}  // namespace tripora
