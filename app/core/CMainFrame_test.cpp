#include "app/core/CMainFrame.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocumentFragment>
#include <QTimer>

#include <set>

#include "app/core/AboutDialog.h"
#include "app/core/CPlaceholderView.h"
#include "app/core/CommandIds.h"
#include "app/core/HelpWindow.h"
#include "app/core/OptionsDialog.h"
#include "shared/SettingsKey.h"
#include "app/widgets/InputPanel.h"
#include "app/widgets/NumberEdit.h"
#include "app/widgets/TabStrip.h"
#include "app/widgets/ToolTipButton.h"
#include "platform/testing/TestSupport.h"
#include "shared/Messages.h"

namespace tripora {
namespace {

int32_t storedTab() {
    int32_t v = -100;
    SettingsKey(kTabSettingsKey).readNumber(kTabNumValue, &v, -100);
    return v;
}

// A view that records the hints and commands it hears and holds a text field and a
// numeric field. It routes the commands in `routed` itself and leaves the Edit commands
// to the frame otherwise.
class RecordingView final : public CTriporaView {
public:
    RecordingView(CTriporaDoc& doc, QWidget* parent)
        : CTriporaView(doc, QStringLiteral("Recording"), parent) {
        edit = new QLineEdit(this);
        number = new NumberEdit(this);
        number->move(0, 40);
        number->configure(0, 2, true);
    }
    void onUpdate(DocumentView*, int hint, const CityHint*) override { hints.push_back(hint); }
    bool onCommand(int id) override {
        commands.push_back(id);
        return routed.count(id) || !isEditCommand(id);
    }
    static bool isEditCommand(int id) {
        return id == kCmdEditUndo || id == kCmdEditCut || id == kCmdEditCopy || id == kCmdEditPaste ||
               id == kCmdEditDelete || id == kCmdEditSelectAll;
    }
    std::vector<int> hints;
    std::vector<int> commands;
    std::set<int> routed;
    QLineEdit* edit;
    NumberEdit* number;
};

class CMainFrameTest : public ::testing::Test {
protected:
    CTriporaView* make(int tab, CTriporaDoc& d, QWidget* parent) {
        ++created[tab];
        return tab == 2 ? static_cast<CTriporaView*>(new RecordingView(d, parent))
                        : new CPlaceholderView(d, QString::number(tab), parent);
    }
    tripora::testing::ScopedDevice device;
    CTriporaDoc doc{platform::ObjectStore::device()};
    std::array<int, kTabCount> created{};
    std::unique_ptr<CMainFrame> frame;
    void open() {
        frame = std::make_unique<CMainFrame>(
            doc, [this](int t, CTriporaDoc& d, QWidget* p) { return make(t, d, p); });
        frame->restoreTab();
        frame->show();
    }
};

TEST_F(CMainFrameTest, FirstStartOpensTheClocksTab) {
    open();
    EXPECT_EQ(frame->currentTab(), 0);
    EXPECT_EQ(frame->menuId(), 143);
    EXPECT_EQ(frame->tabStrip()->selection(), 0);
    EXPECT_EQ(created, (std::array<int, kTabCount>{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(storedTab(), 0);
    EXPECT_EQ(frame->size(), QSize(240, 320));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Tripora"));
}

TEST_F(CMainFrameTest, ARestartOpensTheLastTabAlone) {
    struct Case {
        int32_t stored;
        int tab;
        int menu;
    } cases[] = {{6, 6, 150}, {3, 3, 146}, {4, 4, 148}, {7, 0, 143}, {-1, 0, 143}, {1000, 0, 143}};
    for (const auto& c : cases) {
        SettingsKey(kTabSettingsKey).writeNumber(kTabNumValue, c.stored);
        created.fill(0);
        open();
        EXPECT_EQ(frame->currentTab(), c.tab) << c.stored;
        EXPECT_EQ(frame->menuId(), c.menu) << c.stored;
        std::array<int, kTabCount> expected{};
        expected[c.tab] = 1;
        EXPECT_EQ(created, expected) << c.stored;
        // Only the shown tab's menus are made: Tabs, Tools and, on the converters, Edit.
        const int menus = c.tab >= 2 && c.tab <= 4 ? 3 : 2;
        EXPECT_EQ(frame->findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), menus) << c.stored;
        EXPECT_EQ(frame->menuBar()->actions().size(), menus) << c.stored;
    }
}

TEST_F(CMainFrameTest, TabStripMenusAndTheShownTab) {
    open();
    // A click on the strip's third button shows the currency tab with its menu.
    QTest::mouseClick(frame->tabStrip()->button(2), Qt::LeftButton, {}, QPoint(17, 12));
    EXPECT_EQ(frame->currentTab(), 2);
    EXPECT_EQ(frame->menuId(), 145);
    EXPECT_EQ(storedTab(), 2);
    QStringList titles;
    for (QAction* a : frame->menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"Tabs", "Edit", "Tools"}));
    // The "Tabs" menu switches too, and checks the tab that shows.
    QAction* packing = frame->tabMenu(2)->actions().at(6);
    packing->trigger();
    EXPECT_EQ(frame->currentTab(), 6);
    QMenu* tabs = frame->tabMenu(6);
    for (int t = 0; t < kTabCount; ++t) EXPECT_EQ(tabs->actions().at(t)->isChecked(), t == 6) << t;
    // Choosing the tab that shows does nothing: not even the stored tab is written.
    SettingsKey(kTabSettingsKey).writeNumber(kTabNumValue, 4);
    frame->selectTab(6);
    EXPECT_EQ(storedTab(), 4);
    frame->selectTab(7);  // only 0..6 exist
    EXPECT_EQ(frame->currentTab(), 6);
    // Commands of a tab go to its view.
    frame->selectTab(2);
    EXPECT_TRUE(frame->onCommand(kCmdEditCurrencies));
    EXPECT_EQ(static_cast<RecordingView*>(frame->view(2))->commands, std::vector<int>{kCmdEditCurrencies});
    EXPECT_EQ(created[2], 1);  // kept while hidden, never made twice
}

TEST_F(CMainFrameTest, TheToolsMenuOfEveryTab) {
    open();
    const std::vector<QString> expected[kTabCount] = {
        {"Options...", "", "Alarm Settings...", "Edit Cities...", "Get Updated Forecast...", "",
         "About Tripora..."},
        {"Options...", "", "Get Updated Forecast...", "Edit Cities...", "", "About Tripora..."},
        {"Options...", "", "Get Updated Rates...", "Edit Currencies...", "", "About Tripora..."},
        {"Options...", "", "About Tripora..."},
        {"Options...", "", "About Tripora..."},
        {"Options...", "", "About Tripora..."},
        {"Options...", "", "Show All", "Show Checked", "Show Unchecked", "Uncheck All", "",
         "About Tripora..."},
    };
    for (int tab = 0; tab < kTabCount; ++tab) {
        frame->selectTab(tab);
        QMenu* tools = frame->menuBar()->actions().back()->menu();
        std::vector<QString> texts;
        for (QAction* a : tools->actions()) texts.push_back(a->text());
        EXPECT_EQ(texts, expected[tab]) << tab;
    }
}

TEST_F(CMainFrameTest, AboutNamesTheProgramAndCreditsTheSourcesOfForecastsAndRatesOnTheScreen) {
    open();
    QString description, credit;
    QSize size;
    QRect creditPlace, descriptionPlace;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(about);
        QCoreApplication::processEvents();
        // As shown: the parentheses' spaces do not break.
        description = QTextDocumentFragment::fromHtml(about->descriptionLabel()->text()).toPlainText();
        credit = QTextDocumentFragment::fromHtml(about->creditLabel()->text()).toPlainText();
        description.replace(QChar::Nbsp, u' ');
        credit.replace(QChar::Nbsp, u' ');
        size = about->size();
        // Each text gets the height its wrapped lines need at its width: nothing cut.
        for (QLabel* label : {about->descriptionLabel(), about->creditLabel()}) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            EXPECT_TRUE(about->rect().contains(label->geometry())) << label->text().toStdString();
        }
        about->accept();
    });
    EXPECT_TRUE(frame->onCommand(kCmdAbout));
    EXPECT_TRUE(description.contains(QLatin1String("Tripora 2003 Standard Edition (v 4.0.2)")))
        << description.toStdString();
    for (const char* wanted : {"Weather data from MET Norway (CC BY 4.0)",
                               "Euro reference rates from the European Central Bank"}) {
        EXPECT_TRUE(credit.contains(QLatin1String(wanted))) << wanted << " in " << credit.toStdString();
    }
    EXPECT_LE(size.width(), kScreenWidth);
    EXPECT_LE(size.height(), kScreenHeight);
}

TEST_F(CMainFrameTest, OptionsDialogKeepsTheTemperatureUnit) {
    open();
    int told = 0;
    frame->onOptionsChanged = [&] { ++told; };
    bool sawFahrenheit = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<OptionsDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tripora Options"));
        sawFahrenheit = dialog->fahrenheit()->isChecked();  // the default on a new device
        dialog->celsius()->click();
        dialog->accept();
    });
    frame->onCommand(kCmdOptions);
    EXPECT_TRUE(sawFahrenheit);
    EXPECT_EQ(told, 1);
    int32_t unit = -1;
    SettingsKey(kOptionsKey).readNumber(u"Temperature", &unit, -1);
    EXPECT_EQ(unit, 0);
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });  // closed without OK
    frame->onCommand(kCmdOptions);
    EXPECT_EQ(told, 1);
}

TEST_F(CMainFrameTest, EnterAndTheActionKeyNeverReachTheViews) {
    SettingsKey(kTabSettingsKey).writeNumber(kTabNumValue, 2);
    open();
    auto* view = static_cast<RecordingView*>(frame->view(2));
    QSignalSpy returns(view->edit, &QLineEdit::returnPressed);
    view->edit->setFocus();
    QTest::keyClick(view->edit, Qt::Key_Return);
    QTest::keyClick(view->edit, Qt::Key_Enter);
    EXPECT_EQ(returns.count(), 0);
    QTest::keyClicks(view->edit, "12");
    EXPECT_EQ(view->edit->text(), QStringLiteral("12"));
}

TEST_F(CMainFrameTest, EditPasteGoesThroughTheViewAndTheNumericFieldsRule) {
    SettingsKey(kTabSettingsKey).writeNumber(kTabNumValue, 2);
    open();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    auto* view = static_cast<RecordingView*>(frame->view(2));
    QAction* paste = nullptr;
    for (QAction* menu : frame->menuBar()->actions()) {
        if (menu->text() != QStringLiteral("Edit")) continue;
        for (QAction* a : menu->menu()->actions()) {
            if (a->text() == QStringLiteral("Paste")) paste = a;
        }
    }
    ASSERT_NE(paste, nullptr);
    QSignalSpy refusals(view->number, &NumberEdit::refused);
    struct Case {
        bool numeric;  // which field has the focus
        bool routed;   // whether the view takes Paste itself
        const char* field;
        const char* clip;
        const char* shown;
        int refused;
    } cases[] = {
        {true, false, "7", "x", "7", 1},       // not a number: beep, nothing pasted
        {true, false, "7", "5", "75", 0},      //
        {true, false, "1.5", ".5", "1.5", 1},  // a second point
        {false, false, "ab", "x", "abx", 0},   // a text field takes any text
        {true, true, "7", "5", "7", 0},        // the view routed the command: the frame leaves it
    };
    for (const auto& c : cases) {
        QLineEdit* field = c.numeric ? view->number : view->edit;
        field->setText(QString::fromUtf8(c.field));
        field->setFocus();
        field->end(false);
        ASSERT_EQ(QApplication::focusWidget(), field);
        QGuiApplication::clipboard()->setText(QString::fromUtf8(c.clip));
        view->routed = c.routed ? std::set<int>{kCmdEditPaste} : std::set<int>{};
        view->commands.clear();
        refusals.clear();
        paste->trigger();
        EXPECT_EQ(field->text().toStdString(), c.shown) << c.field << " + " << c.clip;
        EXPECT_EQ(refusals.count(), c.refused) << c.field << " + " << c.clip;
        EXPECT_EQ(view->commands, std::vector<int>{kCmdEditPaste});  // the view was asked first
    }
}

TEST_F(CMainFrameTest, TheInputPanelCoversTheBands) {
    open();
    InputPanel::instance().setShown(true);
    EXPECT_FALSE(frame->menuBar()->isVisible());
    EXPECT_FALSE(frame->tabStrip()->isVisible());
    EXPECT_EQ(frame->activeView()->height(), 320);
    InputPanel::instance().setShown(false);
    EXPECT_TRUE(frame->menuBar()->isVisible());
    EXPECT_TRUE(frame->tabStrip()->isVisible());
    EXPECT_EQ(frame->tabStrip()->mapTo(frame.get(), QPoint(0, 0)).y(), kTabStripTop);
    // The strip is whole: its last row is the screen's last row.
    EXPECT_EQ(frame->tabStrip()->mapTo(frame.get(), QPoint(0, frame->tabStrip()->height())).y(), 320);
}

TEST_F(CMainFrameTest, HintsReachEveryOtherView) {
    SettingsKey(kTabSettingsKey).writeNumber(kTabNumValue, 2);
    open();
    frame->selectTab(0);
    auto* recording = static_cast<RecordingView*>(frame->view(2));
    CityHint hint;
    doc.updateAllViews(frame->view(0), kHintCityDeleted, &hint);
    doc.updateAllViews(recording, kHintRepaint);  // the sender does not hear its own hint
    EXPECT_EQ(recording->hints, std::vector<int>{kHintCityDeleted});
}

// A view whose first update asks a question, as the Clocks view asks for the home city
// on a first start; `whileAsking` runs while the question is open.
class AskingView final : public CTriporaView {
public:
    AskingView(CTriporaDoc& doc, QWidget* parent, std::function<void(QDialog*)> whileAsking)
        : CTriporaView(doc, QStringLiteral("Asking"), parent), m_whileAsking(std::move(whileAsking)) {}
    void onInitialUpdate() override {
        QDialog question(this);
        question.setWindowTitle(QStringLiteral("Please choose your Home city"));
        QTimer::singleShot(0, &question, [&] {
            m_whileAsking(&question);
            question.accept();
        });
        question.exec();
    }

private:
    std::function<void(QDialog*)> m_whileAsking;
};

TEST_F(CMainFrameTest, ASecondStartWhileStartUpAsksBringsTheQuestionToTheFront) {
    QWidget elsewhere;  // another program's window, in front
    bool frameShown = true;
    bool questionInFront = false;
    int firesWhileAsking = -1;
    frame = std::make_unique<CMainFrame>(doc, [&](int tab, CTriporaDoc& d, QWidget* parent) -> CTriporaView* {
        return new AskingView(d, parent, [&](QDialog* question) {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(question));
            elsewhere.show();
            elsewhere.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
            // The hand-over of a second start, with an alarm launch.
            frame->handleWindowMessage(kMsgActivate, 0, 0);
            frame->handleWindowMessage(kMsgAlarmLaunch, 0, 0);
            questionInFront = QTest::qWaitForWindowActive(question);
            frameShown = frame->isVisible();
            firesWhileAsking = frame->alarmFireCount();
        });
    });
    frame->restoreTab();
    EXPECT_FALSE(frameShown);  // no half-built frame
    EXPECT_TRUE(questionInFront);
    EXPECT_EQ(firesWhileAsking, 0);
    // Once the frame shows whole, the alarm that was launched rings over it.
    frame->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return frame->alarmFireCount() == 1; }));
    frame->handleWindowMessage(kMsgAlarmLaunch, 0, 0);
    EXPECT_EQ(frame->alarmFireCount(), 2);
}

TEST_F(CMainFrameTest, ASecondStartBringsTheFrameToTheFront) {
    open();
    frame->showMinimized();
    ASSERT_TRUE(frame->isMinimized());
    EXPECT_EQ(frame->handleWindowMessage(kMsgActivate, 0, 0), 0);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->alarmFireCount(), 0);
    frame->handleWindowMessage(kMsgAlarmLaunch, 0, 0);
    EXPECT_EQ(frame->alarmFireCount(), 1);
    frame->handleWindowMessage(kMsgAfterSyncLaunch, 0, 0);  // nothing handles it
    EXPECT_EQ(frame->alarmFireCount(), 1);
}

// Clicks the first link whose text is `text` in the help window's browser.
void clickLink(QTextBrowser* browser, const QString& text) {
    const QTextCursor found = browser->document()->find(text);
    ASSERT_FALSE(found.isNull()) << text.toStdString();
    QTextCursor inside(found);
    inside.setPosition(found.selectionStart() + 1);
    const QPoint at = browser->cursorRect(inside).center();
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
}

// The text of the line at the top of the help browser's view.
QString topLine(QTextBrowser* browser) { return browser->cursorForPosition(QPoint(4, 2)).block().text(); }

// Whether the heading `text` is at the top of the view, or in view with the page
// scrolled to its end (a topic near the end cannot come further up).
bool headingInView(QTextBrowser* browser, const QString& text) {
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        if (block.text() != text || block.blockFormat().headingLevel() == 0) continue;
        const int top = browser->cursorRect(QTextCursor(block)).top();
        const QScrollBar* scroll = browser->verticalScrollBar();
        const bool atEnd = scroll->value() == scroll->maximum();
        return top >= 0 && top < browser->viewport()->height() && (atEnd || topLine(browser) == text);
    }
    return false;
}

TEST_F(CMainFrameTest, F1ShowsTheHelpPageInTheProgramsOwnWindow) {
    open();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    ASSERT_EQ(frame->helpWindow(), nullptr);
    QTest::keyClick(frame.get(), Qt::Key_F1);
    HelpWindow* help = frame->helpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Tripora Help"));
    QTextBrowser* browser = help->browser();
    // The shipped page, read from beside the program, at its contents.
    EXPECT_TRUE(browser->source().path().endsWith(QStringLiteral("/Tripora.htm")));
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("Main_Contents"));
    EXPECT_EQ(topLine(browser), QStringLiteral("Tripora"));
    EXPECT_TRUE(browser->toPlainText().contains(QStringLiteral("Typing and pasting numbers")));
    QScrollBar* scroll = browser->verticalScrollBar();
    ASSERT_GT(scroll->maximum(), 0);  // the page is longer than the window
    // A topic of the contents is followed within the page: its heading comes to the top.
    const struct {
        const char* link;
        const char* anchor;
        const char* heading;
    } topics[] = {
        {"This help", "Help", "This help"},
        {"Typing and pasting numbers", "Numbers", "Typing and pasting numbers"},
        {"Map", "Map", "Map"},
    };
    for (const auto& t : topics) {
        help->showPage(HelpWindow::contentsUrl());
        clickLink(browser, QString::fromUtf8(t.link));
        EXPECT_EQ(browser->source().fragment().toStdString(), t.anchor);
        EXPECT_GT(scroll->value(), 0) << t.link;
        EXPECT_TRUE(headingInView(browser, QString::fromUtf8(t.heading))) << t.link;
    }
    // Back returns to the contents.
    EXPECT_TRUE(browser->isBackwardAvailable());
    browser->backward();
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("Main_Contents"));
    EXPECT_EQ(topLine(browser), QStringLiteral("Tripora"));
    // Help again: the same window, back at the contents.
    clickLink(browser, QStringLiteral("Options"));
    EXPECT_TRUE(headingInView(browser, QStringLiteral("Options")));
    EXPECT_TRUE(frame->onCommand(kCmdHelp));
    EXPECT_EQ(frame->helpWindow(), help);
    EXPECT_EQ(browser->source().fragment(), QStringLiteral("Main_Contents"));
    EXPECT_EQ(topLine(browser), QStringLiteral("Tripora"));
    // Closing the frame, which ends the program, closes the help too.
    ASSERT_TRUE(help->isVisible());
    frame->close();
    EXPECT_FALSE(help->isVisible());
}

TEST(HelpWindow, AMissingHelpPageSaysWhereItWasLookedFor) {
    HelpWindow help;
    help.showPage(QUrl::fromLocalFile(QStringLiteral("/nonexistent/Tripora.htm")));
    const QString shown = help.browser()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("cannot be found"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QCoreApplication::applicationDirPath())) << shown.toStdString();
    // Beside the program as built.
    EXPECT_EQ(HelpWindow::helpFile(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/Tripora.htm"));
}

// A child that hides the input panel as it goes (as a field losing its focus does)
// while the frame is taken down: the frame no longer answers the panel then.
TEST_F(CMainFrameTest, TheInputPanelChangingWhileTheFrameGoesIsHarmless) {
    open();
    InputPanel::instance().setShown(true);
    struct HidesThePanelAsItGoes final : QWidget {
        using QWidget::QWidget;
        ~HidesThePanelAsItGoes() override { InputPanel::instance().setShown(false); }
    };
    new HidesThePanelAsItGoes(frame->centralWidget());
    frame.reset();
    EXPECT_FALSE(InputPanel::instance().isShown());
}

}  // namespace
}  // namespace tripora
