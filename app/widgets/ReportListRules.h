// The rules of a report list that need no display: the item value of a row (key and
// position), the order of a column sort, what a click on a column header does, and the
// widths of the last column and of a dragged column. ReportList applies them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tripora::report {

// A row's item value: the caller's key in the high 16 bits (0xFFFF for none), the row's
// position in the low 16 bits.
constexpr uint32_t itemValue(uint16_t key, int position) {
    return (uint32_t{key} << 16) | (static_cast<uint32_t>(position) & 0xFFFF);
}
constexpr uint16_t keyOf(uint32_t value) { return static_cast<uint16_t>(value >> 16); }
constexpr int positionOf(uint32_t value) { return static_cast<int>(value & 0xFFFF); }
// The same value with its position bits rewritten, as after every sort.
constexpr uint32_t withPosition(uint32_t value, int position) {
    return (value & 0xFFFF0000) | (static_cast<uint32_t>(position) & 0xFFFF);
}

// Plain case-sensitive comparison of two cell texts, code unit by code unit: ascending
// puts a before b when a < b, descending when b < a.
bool sortsBefore(std::u16string_view a, std::u16string_view b, bool ascending);

// How a column orders its cells: true when text a goes before text b in ascending order.
// Descending puts b before a. A column without one orders by sortsBefore.
using TextOrder = std::function<bool(std::u16string_view a, std::u16string_view b)>;

// Orders a column may take instead: the texts compared without regard to case, or read
// as whole numbers (as the C library's atoi reads them, so "-3" goes before "10").
bool caseInsensitiveBefore(std::u16string_view a, std::u16string_view b);
bool numberBefore(std::u16string_view a, std::u16string_view b);

// The rows' new order: element i is the old row that goes to position i. Rows with equal
// texts keep their order.
std::vector<int> sortOrder(const std::vector<std::u16string>& texts, bool ascending,
                           const TextOrder& order = {});

// The column the rows are sorted by (-1 before the first sort) and the direction.
struct SortState {
    int column = -1;
    bool ascending = true;

    // A click on another column sorts it ascending; a click on the sort column flips the
    // direction.
    SortState afterClick(int clicked) const;
    bool operator==(const SortState&) const = default;
};

// Width of the last column when it is fitted: the list's width minus the widths of all
// other columns, but never below the minimum.
int fittedLastWidth(int listWidth, int otherColumnsWidth, int minimum);

// A drag of the header divider of a column that is not the last: the dragged column
// keeps at least the minimum width and the last column gets the rest; when that rest
// would be under the minimum, the dragged column is narrowed so the last keeps it.
// `fixedWidth` is the sum of the widths of the columns that are neither dragged nor last.
struct DragWidths {
    int dragged = 0;
    int last = 0;
    bool operator==(const DragWidths&) const = default;
};
DragWidths dragWidths(int listWidth, int fixedWidth, int requestedWidth, int minimum);

// The last column is never resized by dragging.
constexpr bool canDragColumn(int column, int columnCount) { return column >= 0 && column < columnCount - 1; }

// Where an empty list says so: below the header, from 10 pixels under it to the bottom,
// in the coordinates of the area under the header.
QRect emptyMessageArea(QSize viewportSize);

// The sort column's header: the small triangle of a quarter of the header height in the
// right part of the section (apex up for ascending, down for descending), and the area
// left for the title.
struct SortMark {
    std::array<QPoint, 3> triangle;  // apex, then the two base corners left to right
    QRect textArea;
};
SortMark sortMark(QRect section, bool ascending);

}  // namespace tripora::report
