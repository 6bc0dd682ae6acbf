#include "app/core/ReportListRules.h"

#include <algorithm>
#include <numeric>

namespace tripora::report {

namespace {
constexpr int kMessageGap = 10;
constexpr int kTextMargin = 4;
}  // namespace

bool sortsBefore(std::u16string_view a, std::u16string_view b, bool ascending) {
    return ascending ? a < b : b < a;
}

std::vector<int> sortOrder(const std::vector<std::u16string>& texts, bool ascending) {
    std::vector<int> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return sortsBefore(texts[a], texts[b], ascending); });
    return order;
}

SortState SortState::afterClick(int clicked) const {
    if (clicked == column) return {column, !ascending};
    return {clicked, true};
}

int fittedLastWidth(int listWidth, int otherColumnsWidth, int minimum) {
    return std::max(listWidth - otherColumnsWidth, minimum);
}

DragWidths dragWidths(int listWidth, int fixedWidth, int requestedWidth, int minimum) {
    DragWidths widths;
    widths.dragged = std::max(requestedWidth, minimum);
    widths.last = listWidth - fixedWidth - widths.dragged;
    if (widths.last < minimum) {
        widths.last = minimum;
        widths.dragged = std::max(listWidth - fixedWidth - minimum, 0);
    }
    return widths;
}

QRect emptyMessageArea(QSize viewportSize) {
    return QRect(0, kMessageGap, viewportSize.width(), std::max(viewportSize.height() - kMessageGap, 0));
}

SortMark sortMark(QRect section, bool ascending) {
    const int size = std::max(section.height() / 4, 2);
    const int half = (size + 1) / 2;
    const int centreX = section.right() - size - half;
    const int top = section.top() + (section.height() - size) / 2;
    const int bottom = top + size;
    SortMark mark;
    if (ascending) {
        mark.triangle = {QPoint(centreX, top), QPoint(centreX - half, bottom),
                         QPoint(centreX + half, bottom)};
    } else {
        mark.triangle = {QPoint(centreX, bottom), QPoint(centreX - half, top), QPoint(centreX + half, top)};
    }
    const int textRight = centreX - half - kTextMargin;
    mark.textArea =
        QRect(QPoint(section.left() + kTextMargin, section.top()), QPoint(textRight, section.bottom()));
    return mark;
}

}  // namespace tripora::report
