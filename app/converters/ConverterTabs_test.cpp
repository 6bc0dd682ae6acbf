// The converter tabs in the program's frame: the views its tabs 3 to 5 get, and the Edit
// menu's Paste on the measurement amount.
#include <gtest/gtest.h>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "app/TabViews.h"
#include "app/converters/CClothesView.h"
#include "app/converters/CConversionView.h"
#include "app/converters/CPhonesView.h"
#include "app/core/CMainFrame.h"
#include "app/core/CommandIds.h"
#include "app/widgets/NumberEdit.h"
#include "app/widgets/ReportList.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

class ConverterTabsTest : public ::testing::Test {
protected:
    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
};

TEST_F(ConverterTabsTest, TheFrameShowsTheThreeConverterTabsAndPastesThroughTheAmountsRule) {
    CMainFrame frame(doc, createTabView);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    frame.onCommand(kCmdTabDialing);
    auto* phones = qobject_cast<CPhonesView*>(frame.activeView());
    ASSERT_NE(phones, nullptr);
    EXPECT_EQ(phones->list()->rowCount(), 212);
    EXPECT_EQ(frame.menuId(), 148);
    frame.onCommand(kCmdTabClothing);
    auto* clothes = qobject_cast<CClothesView*>(frame.activeView());
    ASSERT_NE(clothes, nullptr);
    EXPECT_EQ(clothes->currentChart(), 1);
    frame.onCommand(kCmdTabMeasurements);
    auto* measure = qobject_cast<CConversionView*>(frame.activeView());
    ASSERT_NE(measure, nullptr);
    EXPECT_EQ(frame.menuId(), 146);
    EXPECT_TRUE(measure->isVisible());
    EXPECT_FALSE(clothes->isVisible());

    measure->amountField()->setFocus();
    QSignalSpy refused(measure->amountField(), &NumberEdit::refused);
    struct Case {
        const char* clip;
        const char* amount;
        const char* result;
        int refusals;
    };
    const Case cases[] = {
        {"2", "2", "70.5467", 0},     // Kg in oz
        {"kg", "2", "70.5467", 1},    // not a number: beep, nothing pasted
        {".5", "2.5", "88.1834", 1},  // a point where decimals are allowed
        {"-1", "2.5", "88.1834", 2},  // a minus only at the start
    };
    for (const Case& c : cases) {
        QApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        measure->amountField()->setCursorPosition(measure->amountField()->text().size());
        EXPECT_TRUE(frame.onCommand(kCmdEditPaste)) << c.clip;
        EXPECT_EQ(measure->amountField()->text(), c.amount) << c.clip;
        EXPECT_EQ(measure->resultField()->text(), c.result) << c.clip;
        EXPECT_EQ(refused.count(), c.refusals) << c.clip;
    }
}

}  // namespace
}  // namespace tripora
