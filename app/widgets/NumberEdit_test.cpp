#include "app/widgets/NumberEdit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "app/widgets/QtTestPrinters.h"

namespace tripora {
namespace {

class NumberEditTest : public ::testing::Test {
protected:
    void SetUp() override {
        edit.configure(0, 2, true);
        edit.show();
    }
    NumberEdit edit;
    QSignalSpy refusals{&edit, &NumberEdit::refused};
};

TEST_F(NumberEditTest, TypingFollowsTheCharacterRule) {
    const struct {
        int decimals;
        bool negative;
        const char* typed;
        const char* shown;
        int refused;
    } cases[] = {
        {2, true, "12.345", "12.34", 1},              // a third decimal
        {2, true, "1.2.3", "1.23", 1},                // a second point
        {2, true, "5-", "5", 1},                      // minus only at the start
        {2, true, "-5", "-5", 0},                     //
        {2, false, "-5", "5", 1},                     //
        {0, true, "3.5", "35", 1},                    // no decimals, no point
        {2, true, "ab1c", "1", 3},                    //
        {2, true, "99999999999", "9999999999", 1},    // the 11th digit would pass 1e10
        {2, true, "100000000000", "10000000000", 1},  // 1e10 itself is allowed
    };
    for (const auto& c : cases) {
        edit.configure(0, c.decimals, c.negative);
        refusals.clear();
        QTest::keyClicks(&edit, c.typed);
        EXPECT_EQ(edit.text().toStdString(), c.shown) << c.typed;
        EXPECT_EQ(refusals.count(), c.refused) << c.typed;
        EXPECT_FALSE(edit.isUndoAvailable()) << c.typed;
    }
}

TEST_F(NumberEditTest, EnterAndEscapePassOnWhateverTheFieldHolds) {
    // The keys that end a dialog are not characters for the field: they reach the dialog
    // around it even when the field is full and would refuse one more character.
    const struct {
        int maxLength;
        const char* text;
        Qt::Key key;
        const char* typed;
    } cases[] = {
        {14, "", Qt::Key_Return, "\r"},      //
        {1, "45", Qt::Key_Return, "\r"},     // a minute field typed full
        {1, "45", Qt::Key_Enter, "\r"},      //
        {1, "45", Qt::Key_Escape, "\x1b"},   //
        {2, "180", Qt::Key_Return, "\r"},    // a degree field typed full
        {2, "180", Qt::Key_Escape, "\x1b"},  //
    };
    for (const auto& c : cases) {
        edit.configure(0, 0, false, c.maxLength, 1e10);
        edit.setText(c.text);
        refusals.clear();
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString::fromLatin1(c.typed));
        QCoreApplication::sendEvent(&edit, &press);
        EXPECT_FALSE(press.isAccepted()) << c.text << " " << c.key;
        EXPECT_EQ(refusals.count(), 0) << c.text << " " << c.key;
        EXPECT_EQ(edit.text(), c.text);
    }
}

TEST_F(NumberEditTest, AValueAboveTheLimitIsTakenBackWithTheCaret) {
    edit.setValue(1000000000);
    edit.setCursorPosition(1);
    QTest::keyClick(&edit, Qt::Key_5);
    EXPECT_EQ(edit.text(), "1000000000");
    EXPECT_EQ(edit.cursorPosition(), 1);
    EXPECT_EQ(refusals.count(), 1);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), "000000000");
    EXPECT_EQ(refusals.count(), 1);
}

TEST_F(NumberEditTest, ShowsItsValueFormatted) {
    EXPECT_EQ(edit.text(), "");  // zero shows as an empty field
    edit.setValue(12.50);
    EXPECT_EQ(edit.text(), "12.5");
    edit.clear();
    QTest::keyClicks(&edit, "0012.50");
    EXPECT_DOUBLE_EQ(edit.value(), 12.5);
    EXPECT_EQ(edit.text(), "12.5");
    edit.setTrimZeros(false);
    edit.setValue(12.5);
    EXPECT_EQ(edit.text(), "12.50");
    edit.setValue(0);
    EXPECT_EQ(edit.text(), "0.00");
    edit.setText("abc");
    EXPECT_DOUBLE_EQ(edit.value(), 0);
}

TEST_F(NumberEditTest, PasteFollowsThePasteRule) {
    const struct {
        const char* field;
        int cursor;
        const char* clip;
        const char* shown;
        bool refused;
    } cases[] = {
        {"", 0, "12.5", "12.5", false}, {"1.5", 3, "2.5", "1.5", true}, {"5", 0, "-", "-5", false},
        {"5", 1, "-", "5", true},       {"", 0, "1e3", "", true},       {"12", 2, "34", "1234", false},
    };
    for (const auto& c : cases) {
        edit.setText(c.field);
        edit.setCursorPosition(c.cursor);
        QGuiApplication::clipboard()->setText(c.clip);
        refusals.clear();
        edit.pasteFromClipboard();
        EXPECT_EQ(edit.text().toStdString(), c.shown) << c.clip;
        EXPECT_EQ(refusals.count(), c.refused ? 1 : 0) << c.clip;
    }
    // The paste key goes the same way.
    edit.setText("7");
    QGuiApplication::clipboard()->setText("x");
    refusals.clear();
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), "7");
    EXPECT_EQ(refusals.count(), 1);
    // And so does the context menu's Paste.
    std::unique_ptr<QMenu> menu(edit.createContextMenu());
    QAction* paste = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text().startsWith(QLineEdit::tr("&Paste"))) paste = action;
    }
    ASSERT_NE(paste, nullptr);
    paste->trigger();
    EXPECT_EQ(edit.text(), "7");
    EXPECT_EQ(refusals.count(), 2);
    QGuiApplication::clipboard()->setText("5");
    paste->trigger();
    EXPECT_EQ(edit.text(), "75");
}

}  // namespace
}  // namespace tripora
