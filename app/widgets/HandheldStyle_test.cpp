#include "app/widgets/HandheldStyle.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QStyleFactory>
#include <QStyleOptionComboBox>
#include <QTest>

#include "app/widgets/QtTestPrinters.h"

namespace tripora {
namespace {

// A drop-down list as the clock lists have it: 116 wide, small type.
struct SmallList {
    explicit SmallList(QStyle* style) {
        list.setStyle(style);
        QFont small(QStringLiteral("Tahoma"));
        small.setPixelSize(11);
        list.setFont(small);
        list.resize(116, 21);
    }
    QStyleOptionComboBox option() const {
        QStyleOptionComboBox option;
        option.initFrom(&list);
        option.currentText = list.currentText();
        option.editable = false;
        return option;
    }
    QString shown(const HandheldStyle& style) const { return style.comboText(option(), &list); }
    QComboBox list;
};

TEST(HandheldStyle, ALongNameEndsInAnEllipsisInsteadOfBeingClipped) {
    HandheldStyle style;
    SmallList probe(&style);
    const QStyleOptionComboBox option = probe.option();
    const int fieldWidth =
        style.subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &probe.list).width();
    const struct {
        const char* name;
        bool cut;
    } cases[] = {
        {"Tokyo", false},
        {"London", false},
        {"San Francisco CA", true},
        {"Santa Cruz de la Sierra, Bolivia", true},
    };
    for (const auto& c : cases) {
        SmallList small(&style);
        const QString name = QString::fromUtf8(c.name);
        small.list.addItem(name);
        const QString shown = small.shown(style);
        if (c.cut) {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(name.startsWith(shown.chopped(1))) << shown.toStdString();
        } else {
            EXPECT_EQ(shown, name);
        }
        EXPECT_LE(small.list.fontMetrics().horizontalAdvance(shown), fieldWidth) << c.name;
        // What the list draws is that text: the same picture as a list that holds it.
        SmallList same(&style);
        same.list.addItem(shown);
        small.list.show();
        same.list.show();
        EXPECT_EQ(small.list.grab().toImage(), same.list.grab().toImage()) << c.name;
    }
}

TEST(HandheldStyle, AnOpenListKeepsToItsVisibleRows) {
    HandheldStyle style;
    QComboBox list;
    list.setStyle(&style);
    for (int i = 0; i < 300; ++i) list.addItem(QStringLiteral("City %1").arg(i));
    list.resize(116, 21);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    for (const int rows : {10, 12}) {
        list.setMaxVisibleItems(rows);
        list.showPopup();
        QAbstractItemView* view = list.view();
        ASSERT_TRUE(view->isVisible());
        const int rowHeight = view->sizeHintForRow(0);
        ASSERT_GT(rowHeight, 0);
        const int shownRows = view->viewport()->height() / rowHeight;
        EXPECT_GE(shownRows, rows - 1);
        EXPECT_LE(shownRows, rows + 1);
        list.hidePopup();
    }
}

TEST(HandheldStyle, TheOverflowButtonsShowTheBaseStylesPicturesMadeWhenFirstUsed) {
    HandheldStyle style;
    // The same style as the base, made on its own: the pictures to match.
    std::unique_ptr<QStyle> base(QStyleFactory::create(style.baseStyle()->name()));
    ASSERT_TRUE(base);
    for (const auto which :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton}) {
        const QIcon icon = style.standardIcon(which);
        const QIcon expected = base->standardIcon(which);
        ASSERT_FALSE(expected.isNull());
        EXPECT_FALSE(icon.isNull());
        EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
        for (const int side : {8, 16, 32}) {
            EXPECT_EQ(icon.pixmap(side).toImage(), expected.pixmap(side).toImage()) << side;
            EXPECT_EQ(icon.actualSize(QSize(side, side)), expected.actualSize(QSize(side, side))) << side;
        }
        // A copy made before the first use draws the same.
        const QIcon copy = style.standardIcon(which);
        const QIcon second = copy;
        EXPECT_EQ(second.pixmap(16).toImage(), expected.pixmap(16).toImage());
    }
    // Every other picture is the base style's as it is.
    EXPECT_EQ(style.standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage(),
              base->standardIcon(QStyle::SP_DialogOkButton).pixmap(16).toImage());
}

}  // namespace
}  // namespace tripora
