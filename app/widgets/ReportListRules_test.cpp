#include "app/widgets/ReportListRules.h"

#include <gtest/gtest.h>

namespace tripora::report {
namespace {

TEST(ReportListRulesTest, ItemValueHoldsKeyAndPosition) {
    EXPECT_EQ(itemValue(0xFFFF, 3), 0xFFFF0003u);
    EXPECT_EQ(itemValue(5, 7), 0x00050007u);
    EXPECT_EQ(keyOf(0x00050007), 5);
    EXPECT_EQ(positionOf(0x00050007), 7);
    EXPECT_EQ(withPosition(0x00050007, 2), 0x00050002u);
    EXPECT_EQ(withPosition(0xFFFF0001, 0x1234), 0xFFFF1234u);
}

TEST(ReportListRulesTest, SortIsCaseSensitiveAndKeepsEqualRowsInOrder) {
    const std::vector<std::u16string> texts = {u"b", u"a", u"B", u"c", u"a"};
    EXPECT_EQ(sortOrder(texts, true), (std::vector<int>{2, 1, 4, 0, 3}));
    EXPECT_EQ(sortOrder(texts, false), (std::vector<int>{3, 0, 1, 4, 2}));
    EXPECT_TRUE(sortsBefore(u"Zug", u"Z\u00FCrich", true));
    EXPECT_TRUE(sortsBefore(u"Rome", u"Roma", false));
    EXPECT_FALSE(sortsBefore(u"a", u"a", true));
    EXPECT_FALSE(sortsBefore(u"a", u"a", false));
}

TEST(ReportListRulesTest, ColumnOrders) {
    const struct {
        std::u16string_view a, b;
        bool caseInsensitive, number;  // whether a goes before b
    } cases[] = {
        {u"berlin", u"Bern", true, false}, {u"Bern", u"berlin", false, false},
        {u"Oslo", u"oslo", false, false},  {u"10", u"9", true, false},
        {u"9", u"10", false, true},        {u"-1", u"-10", true, false},
        {u"-12", u"-3", true, true},       {u"5", u"5", false, false},
        {u"", u"1", true, true},           {u"2", u"", false, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(caseInsensitiveBefore(cases[i].a, cases[i].b), cases[i].caseInsensitive) << "case " << i;
        EXPECT_EQ(numberBefore(cases[i].a, cases[i].b), cases[i].number) << "case " << i;
    }
    const std::vector<std::u16string> numbers = {u"10", u"-3", u"9", u"-12", u"9"};
    EXPECT_EQ(sortOrder(numbers, true, numberBefore), (std::vector<int>{3, 1, 2, 4, 0}));
    EXPECT_EQ(sortOrder(numbers, false, numberBefore), (std::vector<int>{0, 2, 4, 1, 3}));
    EXPECT_EQ(sortOrder(numbers, true), (std::vector<int>{3, 1, 0, 2, 4}));  // no order given: by text
}

TEST(ReportListRulesTest, ColumnClick) {
    const struct {
        SortState before;
        int clicked;
        SortState after;
    } cases[] = {
        {{-1, true}, 0, {0, true}}, {{0, true}, 0, {0, false}}, {{0, false}, 0, {0, true}},
        {{0, false}, 2, {2, true}}, {{2, true}, 1, {1, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.before.afterClick(c.clicked), c.after) << c.before.column << " click " << c.clicked;
    }
}

TEST(ReportListRulesTest, LastColumnWidths) {
    EXPECT_EQ(fittedLastWidth(240, 150, 40), 90);
    EXPECT_EQ(fittedLastWidth(240, 220, 40), 40);
    EXPECT_EQ(fittedLastWidth(240, 0, 0), 240);

    const struct {
        int list, fixed, requested, minimum;
        DragWidths widths;
    } cases[] = {
        {240, 60, 100, 40, {100, 80}}, {240, 60, 10, 40, {40, 140}},  // the dragged column keeps the minimum
        {240, 60, 160, 40, {140, 40}},                                // the last column keeps the minimum
        {240, 60, 140, 40, {140, 40}}, {100, 80, 50, 40, {0, 40}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dragWidths(c.list, c.fixed, c.requested, c.minimum), c.widths) << c.requested;
    }
    EXPECT_TRUE(canDragColumn(0, 3));
    EXPECT_TRUE(canDragColumn(1, 3));
    EXPECT_FALSE(canDragColumn(2, 3));
    EXPECT_FALSE(canDragColumn(0, 1));
    EXPECT_FALSE(canDragColumn(-1, 3));
}

TEST(ReportListRulesTest, EmptyMessageAndSortMark) {
    EXPECT_EQ(emptyMessageArea(QSize(240, 200)), QRect(0, 10, 240, 190));

    const QRect section(50, 0, 100, 20);
    for (const bool ascending : {true, false}) {
        const SortMark mark = sortMark(section, ascending);
        const auto& [apex, left, right] = mark.triangle;
        EXPECT_EQ(left.y(), right.y());
        EXPECT_EQ(std::abs(apex.y() - left.y()), section.height() / 4);
        EXPECT_EQ(apex.y() < left.y(), ascending);  // up for ascending
        EXPECT_EQ(apex.x() - left.x(), right.x() - apex.x());
        EXPECT_GT(left.x(), section.center().x());  // in the right part
        EXPECT_LT(right.x(), section.right());
        EXPECT_TRUE(section.contains(apex) && section.contains(left) && section.contains(right));
        EXPECT_LT(mark.textArea.right(), left.x());
        EXPECT_EQ(mark.textArea.top(), section.top());
        EXPECT_EQ(mark.textArea.bottom(), section.bottom());
    }
}

}  // namespace
}  // namespace tripora::report
