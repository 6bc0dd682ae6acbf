// The Dialing Prefixes tab with real widgets on the offscreen platform.
#include "app/converters/CPhonesView.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "shared/SettingsKey.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/ReportHeader.h"
#include "app/widgets/ReportList.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

class PhonesViewTest : public ::testing::Test {
protected:
    void open() {
        view = std::make_unique<CPhonesView>(doc, nullptr);
        view->resize(240, 274);
        view->onInitialUpdate();
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }
    void choose(int table) {
        view->showList()->setCurrentIndex(table);
        emit view->showList()->activated(table);
    }
    void clickHeader(int column) {
        QHeaderView* header = view->list()->header();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    QString cell(int row, int column) const { return view->list()->cellText(row, column); }

    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::unique_ptr<CPhonesView> view;
};

TEST_F(PhonesViewTest, FirstStartShowsTheInternationalTable) {
    open();
    ASSERT_EQ(view->showList()->count(), 3);
    EXPECT_EQ(view->showList()->itemText(0), "International Dialing Prefixes");
    EXPECT_EQ(view->showList()->itemText(1), "US Area Codes");
    EXPECT_EQ(view->showList()->itemText(2), "Canada Area Codes");
    EXPECT_EQ(view->showList()->currentIndex(), 0);
    ReportList* list = view->list();
    ASSERT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->headerItem()->text(0), "Name");
    EXPECT_EQ(list->headerItem()->text(1), "Phone");
    EXPECT_EQ(list->headerItem()->text(2), "GMT");
    EXPECT_EQ(list->columnWidth(0), 90);
    EXPECT_EQ(list->columnWidth(1), 60);
    ASSERT_EQ(list->rowCount(), 212);
    EXPECT_EQ(cell(0, 0), "Afghanistan");
    EXPECT_EQ(cell(0, 1), "93");
    EXPECT_EQ(cell(0, 2), "+04.5");
    EXPECT_EQ(list->sortedColumn(), -1);
    EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
}

TEST_F(PhonesViewTest, TheTableShownIsStoredAndComesBack) {
    open();
    choose(1);
    int32_t tab = -1;
    SettingsKey(kCodesKey).readNumber(u"Tab", &tab, -1);
    EXPECT_EQ(tab, 1);
    ASSERT_EQ(view->list()->rowCount(), 262);
    EXPECT_EQ(cell(0, 0), "Akron, OH");
    EXPECT_EQ(cell(0, 1), "330");
    EXPECT_EQ(cell(0, 2), "-05");
    open();
    EXPECT_EQ(view->showList()->currentIndex(), 1);
    EXPECT_EQ(view->list()->rowCount(), 262);
    choose(2);
    EXPECT_EQ(view->list()->rowCount(), 17);
    EXPECT_EQ(cell(0, 0), "Calgary, AB");
    // A stored number that names no table shows the first.
    SettingsKey(kCodesKey).writeNumber(u"Tab", 9);
    open();
    EXPECT_EQ(view->showList()->currentIndex(), 0);
    EXPECT_EQ(view->list()->rowCount(), 212);
}

TEST_F(PhonesViewTest, FindSelectsTheFirstNameAndBeepsBackWhenNoneStarts) {
    open();
    QSignalSpy beeps(view.get(), &CPhonesView::beeped);
    view->findField()->setFocus();
    EXPECT_TRUE(InputPanel::instance().isShown());
    QTest::keyClicks(view->findField(), "Bel");
    ASSERT_GE(view->list()->selectedRow(), 0);
    EXPECT_EQ(cell(view->list()->selectedRow(), 0), "Belarus");
    EXPECT_EQ(beeps.count(), 0);
    QTest::keyClicks(view->findField(), "q");
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(view->findField()->text(), "Bel");
    EXPECT_EQ(view->findField()->cursorPosition(), 3);
    EXPECT_EQ(cell(view->list()->selectedRow(), 0), "Belarus");
    QTest::keyClicks(view->findField(), "g");
    EXPECT_EQ(cell(view->list()->selectedRow(), 0), "Belgium");
    // Without regard to case, and in the order the list shows.
    view->findField()->clear();
    QTest::keyClicks(view->findField(), "zIM");
    EXPECT_EQ(cell(view->list()->selectedRow(), 0), "Zimbabwe");
    view->list()->setFocus();
    EXPECT_FALSE(InputPanel::instance().isShown());
}

TEST_F(PhonesViewTest, GmtSortsByWholeHoursAndANewTableIsUnsorted) {
    open();
    clickHeader(2);
    ASSERT_EQ(view->list()->sortedColumn(), 2);
    EXPECT_TRUE(view->list()->sortedAscending());
    int previous = -100;
    for (int row = 0; row < view->list()->rowCount(); ++row) {
        const int hours =
            cell(row, 2).toStdString().empty() ? 0 : std::atoi(cell(row, 2).toLatin1().constData());
        EXPECT_GE(hours, previous) << row << " " << cell(row, 2).toStdString();
        previous = hours;
    }
    clickHeader(2);
    EXPECT_FALSE(view->list()->sortedAscending());
    EXPECT_GE(std::atoi(cell(0, 2).toLatin1().constData()), std::atoi(cell(211, 2).toLatin1().constData()));
    // Sorted by name descending, Find searches from the top as shown.
    clickHeader(0);
    clickHeader(0);
    EXPECT_EQ(cell(0, 0), "Zimbabwe");
    QTest::keyClicks(view->findField(), "Z");
    EXPECT_EQ(view->list()->selectedRow(), 0);
    // Another table comes in table order with no column sorted.
    choose(2);
    EXPECT_EQ(view->list()->sortedColumn(), -1);
    EXPECT_EQ(view->list()->reportHeader()->markedColumn(), -1);
    EXPECT_EQ(cell(0, 0), "Calgary, AB");
    // Canada: "-03.5" counts as -3, so St. John's sorts after the -04 of Halifax.
    clickHeader(2);
    int stJohns = -1, halifax = -1;
    for (int row = 0; row < view->list()->rowCount(); ++row) {
        if (cell(row, 0).startsWith("St.John")) stJohns = row;
        if (cell(row, 0).startsWith("Halifax")) halifax = row;
    }
    EXPECT_GT(stJohns, halifax);
}

}  // namespace
}  // namespace tripora
