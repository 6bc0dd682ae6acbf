#include "app/widgets/ReportListRules.h"

#include <algorithm>
#include <numeric>

#include <QStringView>

#include "app/core/TextTableReader.h"

namespace tripora::report {

namespace {
constexpr int kMessageGap = 10;
constexpr int kTextMargin = 4;
}  // namespace

bool sortsBefore(std::u16string_view a, std::u16string_view b, bool ascending) {
    return ascending ? a < b : b < a;
}

bool caseInsensitiveBefore(std::u16string_view a, std::u16string_view b) {
    return QStringView(a).compare(QStringView(b), Qt::CaseInsensitive) < 0;
}

bool numberBefore(std::u16string_view a, std::u16string_view b) {
    return fieldToInt(std::u16string(a)) < fieldToInt(std::u16string(b));
}

std::vector<int> sortOrder(const std::vector<std::u16string>& texts, bool ascending, const TextOrder& order) {
    std::vector<int> rows(texts.size());
    std::iota(rows.begin(), rows.end(), 0);
    const auto before = [&](int a, int b) {
        if (!order) return sortsBefore(texts[a], texts[b], ascending);
        return ascending ? order(texts[a], texts[b]) : order(texts[b], texts[a]);
    };
    std::stable_sort(rows.begin(), rows.end(), before);
    return rows;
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
