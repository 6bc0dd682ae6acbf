// The numeric field on a real X server: the middle-button paste of the selection
// clipboard passes the paste rule like every other paste.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include "app/widgets/NumberEdit.h"
#include "app/widgets/QtTestPrinters.h"

namespace tripora {
namespace {

TEST(NumberEditSelection, TheMiddleButtonPastesOnlyWhatThePasteRuleLetsIn) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    NumberEdit edit;
    edit.configure(0, 2, true);
    edit.resize(200, 30);
    edit.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&edit));
    QSignalSpy refusals(&edit, &NumberEdit::refused);
    const QPoint atStart(2, 15);
    const QPoint atEnd(198, 15);
    const struct {
        const char* field;
        bool clickAtStart;  // where the middle button goes down: the caret moves there
        const char* selection;
        const char* shown;
        int refused;
    } cases[] = {
        {"7", false, "x", "7", 1},         // not a number: beep, nothing pasted
        {"7", false, "5", "75", 0},        //
        {"7", false, "1e3", "7", 1},       //
        {"1.5", false, ".25", "1.5", 1},   // a second point
        {"5", true, "-", "-5", 0},         // a minus sign at the beginning
        {"5", false, "-", "5", 1},         // and nowhere else
        {"12", false, "3.4", "123.4", 0},  //
    };
    for (const auto& c : cases) {
        edit.setText(QString::fromUtf8(c.field));
        clipboard->setText(QString::fromUtf8(c.selection), QClipboard::Selection);
        ASSERT_EQ(clipboard->text(QClipboard::Selection).toStdString(), c.selection);
        refusals.clear();
        QTest::mouseClick(&edit, Qt::MiddleButton, {}, c.clickAtStart ? atStart : atEnd);
        EXPECT_EQ(edit.text().toStdString(), c.shown) << c.field << " + " << c.selection;
        EXPECT_EQ(refusals.count(), c.refused) << c.field << " + " << c.selection;
    }
}

}  // namespace
}  // namespace tripora
