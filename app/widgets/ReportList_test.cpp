#include "app/widgets/ReportList.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>

#include "app/widgets/QtTestPrinters.h"
#include "app/widgets/ReportHeader.h"

namespace tripora {
namespace {

void clickHeader(ReportList& list, int column) {
    QHeaderView* header = list.header();
    const QPoint centre(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
}

QStringList column(const ReportList& list, int c) {
    QStringList texts;
    for (int row = 0; row < list.rowCount(); ++row) texts << list.cellText(row, c);
    return texts;
}

// Dark pixels in the middle of the band where the empty-list message stands.
int darkPixelsWhereTheMessageStands(ReportList& list) {
    const QImage image = list.viewport()->grab().toImage();
    const int lineHeight = list.fontMetrics().height();
    const int dpr = qRound(image.devicePixelRatio());
    int dark = 0;
    for (int y = 10; y < 10 + lineHeight; ++y) {
        for (int x = image.width() / dpr / 2 - 40; x < image.width() / dpr / 2 + 40; ++x) {
            if (qGray(image.pixel(x * dpr, y * dpr)) < 128) ++dark;
        }
    }
    return dark;
}

class ReportListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.resize(240, 200);
        list.addColumn("City", 100);
        list.addColumn("Country", 60);
        list.addColumn("Zone", 40);
        const char* rows[][3] = {
            {"Paris", "France", "+1"},
            {"berlin", "Germany", "+1"},
            {"Amsterdam", "Netherlands", "+1"},
            {"Zurich", "Switzerland", "+1"},
        };
        uint16_t key = 10;
        for (const auto& r : rows) {
            const int row = list.insertRowWithKey(list.rowCount(), r[0], key++);
            list.setCellText(row, 1, r[1]);
            list.setCellText(row, 2, r[2]);
        }
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    ReportList list;
};

TEST_F(ReportListTest, HeaderClicksSortTheRows) {
    const struct {
        int clicked;
        QStringList cities;
        bool ascending;
    } steps[] = {
        {0, {"Amsterdam", "Paris", "Zurich", "berlin"}, true},  // case-sensitive: capitals first
        {0, {"berlin", "Zurich", "Paris", "Amsterdam"}, false},
        {1, {"Paris", "berlin", "Amsterdam", "Zurich"}, true},
        {0, {"Amsterdam", "Paris", "Zurich", "berlin"}, true},
    };
    for (const auto& step : steps) {
        clickHeader(list, step.clicked);
        EXPECT_EQ(column(list, 0), step.cities) << step.clicked;
        EXPECT_EQ(list.sortedColumn(), step.clicked);
        EXPECT_EQ(list.sortedAscending(), step.ascending);
        EXPECT_EQ(list.reportHeader()->markedColumn(), step.clicked);
        EXPECT_EQ(list.reportHeader()->markedAscending(), step.ascending);
        for (int row = 0; row < list.rowCount(); ++row) {
            EXPECT_EQ(report::positionOf(list.itemValue(row)), row);  // positions rewritten
        }
    }
    // Keys travel with their rows: Paris was inserted with key 10, Zurich with 13.
    EXPECT_EQ(list.keyOfRow(list.findRow("paris")), 10);
    EXPECT_EQ(list.keyOfRow(list.findRow("Zurich")), 13);
    EXPECT_EQ(list.findRow("Rome"), -1);
}

TEST_F(ReportListTest, AColumnCanSortInItsOwnOrder) {
    list.setColumnOrder(0, report::caseInsensitiveBefore);
    list.setColumnOrder(2, report::numberBefore);
    const char* zones[] = {"10", "-3", "9", "-12"};  // Paris, berlin, Amsterdam, Zurich
    for (int row = 0; row < list.rowCount(); ++row) list.setCellText(row, 2, zones[row]);
    const struct {
        int clicked;
        QStringList cities;
    } steps[] = {
        {0, {"Amsterdam", "berlin", "Paris", "Zurich"}},
        {0, {"Zurich", "Paris", "berlin", "Amsterdam"}},
        {2, {"Zurich", "berlin", "Amsterdam", "Paris"}},
        {2, {"Paris", "Amsterdam", "berlin", "Zurich"}},
    };
    for (const auto& step : steps) {
        clickHeader(list, step.clicked);
        EXPECT_EQ(column(list, 0), step.cities) << step.clicked;
    }
    list.setColumnOrder(0, nullptr);  // back to the plain order
    list.sortBy(0, true);
    EXPECT_EQ(column(list, 0), (QStringList{"Amsterdam", "Paris", "Zurich", "berlin"}));
}

TEST_F(ReportListTest, InsertedRowsCarryTheirItemValue) {
    EXPECT_EQ(list.itemValue(2), 0x000C0002u);
    EXPECT_EQ(list.itemValue(list.insertRow(1, "Oslo")), 0xFFFF0001u);
    const int bern = list.insertRow(99, "Bern");  // beyond the end: appended
    EXPECT_EQ(bern, list.rowCount() - 1);
    EXPECT_EQ(list.itemValue(bern), 0xFFFF0000u | bern);
}

TEST_F(ReportListTest, AnEmptyListSaysSo) {
    list.viewport()->grab();  // paints the list with its four rows
    EXPECT_FALSE(list.emptyMessageDrawn());
    list.deleteAllRows();
    EXPECT_GT(darkPixelsWhereTheMessageStands(list), 0);
    EXPECT_TRUE(list.emptyMessageDrawn());
    list.insertRow(0, "Oslo");
    EXPECT_EQ(darkPixelsWhereTheMessageStands(list), 0);
    EXPECT_FALSE(list.emptyMessageDrawn());
}

TEST_F(ReportListTest, LastColumnFitsTheList) {
    const int width = list.viewport()->width();
    list.fitLastColumn(30);
    EXPECT_EQ(list.columnWidth(2), width - 160);
    list.resize(300, 200);
    EXPECT_EQ(list.columnWidth(2), list.viewport()->width() - 160);
    list.fitLastColumn(30, 200);
    EXPECT_EQ(list.columnWidth(2), 40);
    list.fitLastColumn(50, 180);
    EXPECT_EQ(list.columnWidth(2), 50);  // never under the minimum
}

TEST_F(ReportListTest, DraggingAColumnLeavesTheRestToTheLast) {
    list.fitLastColumn(30, 230);
    QHeaderView* header = list.header();
    EXPECT_EQ(header->sectionResizeMode(2), QHeaderView::Fixed);  // the last column is not dragged
    EXPECT_EQ(header->sectionResizeMode(0), QHeaderView::Interactive);
    const struct {
        int dragTo;  // where the divider after the first column is dropped
        int first, last;
    } cases[] = {
        {120, 120, 50},
        {200, 140, 30},  // the last column keeps its minimum
        {10, 30, 140},   // the dragged column keeps the minimum too
    };
    for (const auto& c : cases) {
        const int y = header->height() / 2;
        const QPoint divider(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, y);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, divider);
        QTest::mouseMove(header->viewport(), QPoint((divider.x() + c.dragTo) / 2, y));
        QTest::mouseMove(header->viewport(), QPoint(c.dragTo - 1, y));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(c.dragTo - 1, y));
        EXPECT_EQ(list.columnWidth(0), c.first) << c.dragTo;
        EXPECT_EQ(list.columnWidth(2), c.last) << c.dragTo;
        EXPECT_EQ(list.columnWidth(1), 60);
    }
}

}  // namespace
}  // namespace tripora
