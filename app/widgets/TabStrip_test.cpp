#include "app/widgets/TabStrip.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "shared/SettingsKey.h"
#include "app/widgets/TabIcons.h"
#include "app/widgets/ToolTipButton.h"
#include "platform/testing/TestSupport.h"

namespace tripora {
namespace {

class TabStripTest : public ::testing::Test {
protected:
    void SetUp() override {
        strip.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&strip));
    }
    void storeTab(int tab) { SettingsKey(kTabSettingsKey).writeNumber(kTabNumValue, tab); }
    // Which buttons show their selected picture.
    std::vector<bool> selectedButtons() const {
        std::vector<bool> shown;
        for (int tab = 0; tab < 7; ++tab) {
            const QPixmap selected = tabIcon(tab, true, strip.devicePixelRatioF());
            shown.push_back(strip.button(tab)->bitmap().toImage() == selected.toImage());
        }
        return shown;
    }
    static std::vector<bool> only(int tab) {
        std::vector<bool> shown(7, false);
        if (tab >= 0 && tab < 7) shown[tab] = true;
        return shown;
    }

    tripora::testing::ScopedDevice device;
    TabStrip strip;
};

TEST_F(TabStripTest, SevenButtonsSideBySide) {
    EXPECT_EQ(strip.size(), QSize(240, 25));
    const int left[] = {0, 34, 68, 102, 136, 170, 204};
    for (int tab = 0; tab < 7; ++tab) EXPECT_EQ(strip.button(tab)->geometry(), QRect(left[tab], 0, 35, 25));
}

TEST_F(TabStripTest, ATapSendsTheTabsCommand) {
    QSignalSpy commands(&strip, &TabStrip::tabCommand);
    const int expected[] = {32777, 32778, 32779, 32780, 32781, 32782, 32872};
    for (int tab = 0; tab < 7; ++tab) {
        QTest::mouseClick(strip.button(tab), Qt::LeftButton, {}, QPoint(17, 12));
        ASSERT_EQ(commands.count(), tab + 1);
        EXPECT_EQ(commands.at(tab).at(0).toInt(), expected[tab]);
    }
    // A release outside the button sends nothing.
    QTest::mousePress(strip.button(2), Qt::LeftButton, {}, QPoint(17, 12));
    QTest::mouseRelease(strip.button(2), Qt::LeftButton, {}, QPoint(17, 40));
    EXPECT_EQ(commands.count(), 7);
}

TEST_F(TabStripTest, FollowsTheStoredTabWheneverItPaints) {
    strip.repaint();
    EXPECT_EQ(strip.selection(), 0);  // nothing stored: the first tab
    EXPECT_EQ(selectedButtons(), only(0));
    for (const int tab : {4, 6, 1, 9}) {
        strip.setSelection(2);
        EXPECT_EQ(selectedButtons(), only(2));
        storeTab(tab);
        strip.repaint();
        EXPECT_EQ(strip.selection(), tab);
        EXPECT_EQ(selectedButtons(), only(tab)) << tab;
    }
}

TEST(TabIconsTest, FourteenDistinctPicturesAtEveryRatio) {
    for (const qreal ratio : {1.0, 1.5, 2.0, 3.0}) {
        std::vector<QImage> pictures;
        for (int tab = 0; tab < 7; ++tab) {
            for (const bool selected : {false, true}) {
                const QPixmap pixmap = tabIcon(tab, selected, ratio);
                EXPECT_EQ(pixmap.devicePixelRatio(), ratio);
                EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(35, 25));
                pictures.push_back(pixmap.toImage());
            }
        }
        for (size_t a = 0; a < pictures.size(); ++a) {
            for (size_t b = a + 1; b < pictures.size(); ++b)
                EXPECT_NE(pictures[a], pictures[b]) << a << " " << b;
        }
    }
}

}  // namespace
}  // namespace tripora
