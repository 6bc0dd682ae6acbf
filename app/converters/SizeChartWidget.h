// The four rows of a clothing chart: each row's region name, then its sizes in the
// chart's columns (SizeGrid), so that the sizes of the regions stand one above the other.
// A row's remark spans the sizes' area as written.
#pragma once

#include <QRect>
#include <QWidget>
#include <vector>

#include "app/converters/ClothingCharts.h"
#include "app/converters/SizeGrid.h"

namespace tripora {

class SizeChartWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRegionWidth = 48;
    static constexpr int kRowHeight = 24;

    explicit SizeChartWidget(QWidget* parent);

    // Shows the chart's rows; rows it lacks, and the sizes of a row without any, are hidden.
    void setRows(const std::vector<ChartRow>& rows);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    QString region(int row) const;
    bool sizesShown(int row) const;
    const SizeGrid& grid() const { return m_grid; }
    // Where size `cell` of `row` is drawn (centred in it); empty for none.
    QRect cellRect(int row, int cell) const;
    // Where the text of size `cell` of `row` is drawn: centred on its column, moved in
    // where it would reach past the chart's right edge.
    QRect textRect(int row, int cell) const;
    // The rectangle of a row's sizes area.
    QRect sizesRect(int row) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The left edge of each column and the right edge of the last.
    std::vector<int> columnEdges() const;

    std::vector<ChartRow> m_rows;
    SizeGrid m_grid;
};

}  // namespace tripora
