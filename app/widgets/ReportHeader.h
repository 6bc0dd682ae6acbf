// The header of a report list: plain sections, except the sort column's, whose title is
// drawn on one line (cut with an ellipsis when too long) beside a small triangle that
// points up for ascending and down for descending order.
#pragma once

#include <QHeaderView>

namespace tripora {

class ReportHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit ReportHeader(QWidget* parent = nullptr);

    // Marks the column whose header shows the triangle; -1 marks none.
    void setSortMark(int column, bool ascending);
    int markedColumn() const { return m_column; }
    bool markedAscending() const { return m_ascending; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int m_column = -1;
    bool m_ascending = true;
};

}  // namespace tripora
