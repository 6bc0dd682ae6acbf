#include "app/core/CMainFrame.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "app/core/CPlaceholderView.h"
#include "app/core/CommandIds.h"
#include "app/widgets/InputPanel.h"
#include "app/core/OptionsDialog.h"
#include "app/core/SettingsKey.h"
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

// A view that records the hints it hears and holds an edit field.
class RecordingView final : public CTriporaView {
public:
    RecordingView(CTriporaDoc& doc, QWidget* parent) : CTriporaView(doc, QStringLiteral("Recording"), parent) {
        edit = new QLineEdit(this);
    }
    void onUpdate(DocumentView*, int hint, const CityHint*) override { hints.push_back(hint); }
    bool onCommand(int id) override {
        commands.push_back(id);
        return true;
    }
    std::vector<int> hints;
    std::vector<int> commands;
    QLineEdit* edit;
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
        frame = std::make_unique<CMainFrame>(doc, [this](int t, CTriporaDoc& d, QWidget* p) { return make(t, d, p); });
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
        {"Options...", "", "Alarm Settings...", "Edit Cities...", "Get Updated Forecast...", "", "About Tripora..."},
        {"Options...", "", "Get Updated Forecast...", "Edit Cities...", "", "About Tripora..."},
        {"Options...", "", "Get Updated Rates...", "Edit Currencies...", "", "About Tripora..."},
        {"Options...", "", "About Tripora..."},
        {"Options...", "", "About Tripora..."},
        {"Options...", "", "About Tripora..."},
        {"Options...", "", "Show All", "Show Checked", "Show Unchecked", "Uncheck All", "", "About Tripora..."},
    };
    for (int tab = 0; tab < kTabCount; ++tab) {
        frame->selectTab(tab);
        QMenu* tools = frame->menuBar()->actions().back()->menu();
        std::vector<QString> texts;
        for (QAction* a : tools->actions()) texts.push_back(a->text());
        EXPECT_EQ(texts, expected[tab]) << tab;
    }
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

TEST_F(CMainFrameTest, TheAlarmShowsOneBoxHoweverOftenItFires) {
    open();
    std::vector<QPointer<QWidget>> shown;
    QObject::connect(frame.get(), &CMainFrame::alarmShown, [&](QWidget* box) { shown.emplace_back(box); });
    auto boxes = [&] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QMessageBox*>(w) && w->isVisible();
        return n;
    };
    for (int i = 0; i < 50; ++i) frame->handleWindowMessage(kMsgAlarmLaunch, 0, 0);
    EXPECT_EQ(frame->alarmFireCount(), 50);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(boxes(), 1);
    // Once the box is closed, the next alarm opens a new one.
    ASSERT_TRUE(shown[0]);
    shown[0]->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown[0]);
    frame->handleWindowMessage(kMsgAlarmLaunch, 0, 0);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(boxes(), 1);
    shown[1]->close();
}

TEST(CMainFrame, HelpOpensTheMainContents) {
    const QUrl url = CMainFrame::helpUrl();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.path().endsWith(QStringLiteral("/Tripora.htm")));
    EXPECT_EQ(url.fragment(), QStringLiteral("Main_Contents"));
}

}  // namespace
}  // namespace tripora
