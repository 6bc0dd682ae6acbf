#include "app/converters/SizeChartWidget.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace tripora {

SizeChartWidget::SizeChartWidget(QWidget* parent) : QWidget(parent) {
    QFont sizes = font();
    sizes.setPixelSize(10);
    setFont(sizes);
}

void SizeChartWidget::setRows(const std::vector<ChartRow>& rows) {
    m_rows = rows;
    if (m_rows.size() > ClothingCharts::kRowsShown) m_rows.resize(ClothingCharts::kRowsShown);
    std::vector<std::u16string> scales;
    for (const ChartRow& row : m_rows) scales.push_back(row.sizes);
    m_grid = layOutSizes(scales);
    update();
}

QString SizeChartWidget::region(int row) const {
    if (row < 0 || row >= rowCount()) return {};
    return QString::fromStdU16String(m_rows[row].region);
}

bool SizeChartWidget::sizesShown(int row) const {
    if (row < 0 || row >= rowCount()) return false;
    const SizeGridRow& g = m_grid.rows[row];
    return g.remark || !g.cells.empty();
}

QRect SizeChartWidget::sizesRect(int row) const {
    return {kRegionWidth + 3, row * kRowHeight, width() - kRegionWidth - 5, kRowHeight};
}

std::vector<int> SizeChartWidget::columnEdges() const {
    // Each column as wide as its widest size, the room left shared out evenly.
    const int columns = m_grid.columns;
    std::vector<int> need(columns, 0);
    const QFontMetrics metrics(font());
    for (const SizeGridRow& row : m_grid.rows) {
        for (const SizeCell& cell : row.cells) {
            need[cell.column] =
                std::max(need[cell.column], metrics.horizontalAdvance(QString::fromStdU16String(cell.text)));
        }
    }
    const QRect area = sizesRect(0);
    int total = 0;
    for (int w : need) total += w;
    std::vector<int> edges(columns + 1, area.left());
    const int spare = area.width() - total;
    for (int c = 0; c < columns; ++c) {
        // Too little room for every size: the columns share the width evenly.
        const int width = spare >= 0 ? need[c] : 0;
        const int room = spare >= 0 ? spare : area.width();
        edges[c + 1] =
            area.left() + (edges[c] - area.left()) + width + (room * (c + 1) / columns - room * c / columns);
    }
    return edges;
}

QRect SizeChartWidget::cellRect(int row, int cell) const {
    if (row < 0 || row >= rowCount() || m_grid.columns == 0) return {};
    const auto& cells = m_grid.rows[row].cells;
    if (cell < 0 || cell >= static_cast<int>(cells.size())) return {};
    const std::vector<int> edges = columnEdges();
    const int column = cells[cell].column;
    const QRect area = sizesRect(row);
    return {edges[column], area.top(), edges[column + 1] - edges[column], area.height()};
}

QRect SizeChartWidget::textRect(int row, int cell) const {
    const QRect column = cellRect(row, cell);
    if (column.isEmpty()) return {};
    const int textWidth =
        QFontMetrics(font()).horizontalAdvance(QString::fromStdU16String(m_grid.rows[row].cells[cell].text));
    QRect r(column.center().x() - textWidth / 2, column.top(), textWidth, column.height());
    const int right = sizesRect(row).right();
    if (r.right() > right) r.moveRight(right);
    return r;
}

void SizeChartWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QFont bold = font();
    bold.setBold(true);
    bold.setPixelSize(11);
    for (int row = 0; row < rowCount(); ++row) {
        const QRect line(0, row * kRowHeight, width(), kRowHeight);
        if (row % 2 == 0) p.fillRect(line, QColor(0xEE, 0xF2, 0xF8));
        p.setPen(Qt::black);
        p.setFont(bold);
        p.drawText(QRect(4, line.top(), kRegionWidth - 4, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   region(row));
        p.setFont(font());
        const SizeGridRow& g = m_grid.rows[row];
        if (g.remark) {
            p.drawText(sizesRect(row), Qt::AlignLeft | Qt::AlignVCenter,
                       QString::fromStdU16String(g.remarkText));
            continue;
        }
        for (int cell = 0; cell < static_cast<int>(g.cells.size()); ++cell) {
            p.drawText(textRect(row, cell), Qt::AlignCenter | Qt::TextDontClip,
                       QString::fromStdU16String(g.cells[cell].text));
        }
    }
}

}  // namespace tripora
