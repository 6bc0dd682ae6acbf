#include "app/core/CMainFrame.h"

#include <utility>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include "app/core/AboutDialog.h"
#include "app/core/CTriporaView.h"
#include "app/core/CommandIds.h"
#include "app/core/HelpWindow.h"
#include "app/widgets/EditCommands.h"
#include "app/widgets/InputPanel.h"
#include "app/core/OptionsDialog.h"
#include "shared/SettingsKey.h"
#include "app/widgets/TabStrip.h"
#include "app/widgets/QtText.h"
#include "app/resources/Text.h"
#include "shared/Messages.h"

namespace tripora {

namespace {

const char* const kTabLabels[kTabCount] = {"Clocks", "Map", "Currency Converter", "Measurements Converter",
                                           "Dialing Prefixes", "Clothing Sizes", "Packing List"};
constexpr int kActionKey = Qt::Key_F23;  // the handheld's hardware action key

struct Entry {
    const char* label;
    int command;
};

}  // namespace

CMainFrame::CMainFrame(CTriporaDoc& doc, ViewFactory factory) : m_doc(doc), m_factory(std::move(factory)) {
    setWindowTitle(QStringLiteral("Tripora"));
    m_screen = new QWidget(this);
    m_screen->setAutoFillBackground(true);
    setCentralWidget(m_screen);
    m_tabStrip = new TabStrip(m_screen);
    connect(m_tabStrip, &TabStrip::tabCommand, this, [this](int command) { onCommand(command); });
    int32_t stored = 0;
    SettingsKey(kTabSettingsKey).readNumber(kTabNumValue, &stored, 0);
    m_tabStrip->setSelection(stored);
    buildMenus();
    setFixedSize(kScreenWidth, kScreenHeight);
    connect(&InputPanel::instance(), &InputPanel::settingsChanged, this, [this](bool shown) {
        setBandsVisible(!shown);
    });
    qApp->installEventFilter(this);
}

CMainFrame::~CMainFrame() {
    qApp->removeEventFilter(this);
    // The views go after this body; a field that loses its focus as they go may hide the
    // input panel, which must no longer reach a frame half taken down.
    disconnect(&InputPanel::instance(), nullptr, this, nullptr);
}

void CMainFrame::buildMenus() {
    auto* help = new QAction(this);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [this] { onCommand(kCmdHelp); });
    addAction(help);
    auto* newEntry = new QAction(this);
    newEntry->setShortcut(QKeySequence::New);
    connect(newEntry, &QAction::triggered, this, [this] { onCommand(kCmdNew); });
    addAction(newEntry);
}

const QList<QMenu*>& CMainFrame::menusOf(int tab) {
    if (!m_menus[tab].isEmpty()) return m_menus[tab];
    const Entry edit[] = {{"Undo", kCmdEditUndo}, {"Cut", kCmdEditCut},       {"Copy", kCmdEditCopy},
                          {"Paste", kCmdEditPaste}, {"Delete", kCmdEditDelete}, {"Select All", kCmdEditSelectAll}};
    const std::vector<Entry> tools[kTabCount] = {
        {{"Alarm Settings...", kCmdAlarmSettings}, {"Edit Cities...", kCmdEditCitiesClocks},
         {"Get Updated Forecast...", kCmdGetUpdate}},
        {{"Get Updated Forecast...", kCmdGetUpdate}, {"Edit Cities...", kCmdEditCitiesMap}},
        {{"Get Updated Rates...", kCmdGetUpdate}, {"Edit Currencies...", kCmdEditCurrencies}},
        {},
        {},
        {},
        {{"Show All", kCmdShowAll}, {"Show Checked", kCmdShowChecked}, {"Show Unchecked", kCmdShowUnchecked},
         {"Uncheck All", kCmdUncheckAll}},
    };
    const bool hasEdit[kTabCount] = {false, false, true, true, true, false, false};

    auto addEntry = [this](QMenu* menu, const char* label, int command) {
        QAction* action = menu->addAction(QString::fromUtf8(label));
        action->setData(command);
        connect(action, &QAction::triggered, this, [this, command] { onCommand(command); });
        return action;
    };
    auto* tabs = new QMenu(QStringLiteral("Tabs"), this);
    for (int t = 0; t < kTabCount; ++t) {
        QAction* a = addEntry(tabs, kTabLabels[t], kTabCommands[t]);
        a->setCheckable(true);
        a->setChecked(t == tab);
        m_tabActions[tab][t] = a;
    }
    m_menus[tab].append(tabs);
    if (hasEdit[tab]) {
        auto* menu = new QMenu(QStringLiteral("Edit"), this);
        for (const auto& e : edit) addEntry(menu, e.label, e.command);
        m_menus[tab].append(menu);
    }
    auto* toolsMenu = new QMenu(QStringLiteral("Tools"), this);
    addEntry(toolsMenu, "Options...", kCmdOptions);
    if (!tools[tab].empty()) toolsMenu->addSeparator();
    for (const auto& e : tools[tab]) {
        QAction* a = addEntry(toolsMenu, e.label, e.command);
        if (tab == 6 && e.command != kCmdUncheckAll) a->setCheckable(true);
    }
    toolsMenu->addSeparator();
    addEntry(toolsMenu, "About Tripora...", kCmdAbout);
    m_menus[tab].append(toolsMenu);
    return m_menus[tab];
}

QMenu* CMainFrame::tabMenu(int tab) { return menusOf(tab).front(); }

void CMainFrame::showMenuOf(int tab) {
    QMenuBar* bar = menuBar();
    bar->clear();
    for (QMenu* menu : menusOf(tab)) bar->addMenu(menu);
    for (int t = 0; t < kTabCount; ++t) m_tabActions[tab][t]->setChecked(t == tab);
    m_menuId = kTabMenus[tab];
}

void CMainFrame::restoreTab() {
    int32_t stored = 0;
    SettingsKey(kTabSettingsKey).readNumber(kTabNumValue, &stored, 0);
    selectTab(stored >= 0 && stored < kTabCount ? stored : 0);
}

void CMainFrame::selectTab(int tab) {
    if (tab < 0 || tab >= kTabCount) return;
    if (!m_views[tab]) {
        m_views[tab] = m_factory(tab, m_doc, m_screen);
        m_views[tab]->hide();
        m_views[tab]->onInitialUpdate();
    }
    if (tab == m_current) return;
    CTriporaView* old = activeView();
    m_current = tab;
    showMenuOf(tab);
    m_tabStrip->setSelection(tab);
    layoutScreen();
    m_views[tab]->show();
    if (old) {
        old->hide();
        old->onActivate(false);
    }
    m_views[tab]->onActivate(true);
    SettingsKey(kTabSettingsKey).writeNumber(kTabNumValue, tab);
}

static_assert(kTabStripTop + TabStrip::kHeight == kScreenHeight, "the strip ends at the screen's bottom edge");

void CMainFrame::layoutScreen() {
    // The strip keeps the bottom 25 pixels of the screen; the view takes what lies
    // between the menu bar and the strip (all of it while the input panel hides both).
    const bool bands = !m_tabStrip->isHidden();
    const int screenTop = bands ? menuBar()->sizeHint().height() : 0;
    const int stripTop = kTabStripTop - screenTop;
    m_tabStrip->setGeometry(0, stripTop, kScreenWidth, kScreenHeight - kTabStripTop);
    if (CTriporaView* v = activeView()) {
        v->setGeometry(0, 0, kScreenWidth, bands ? stripTop : kScreenHeight);
    }
}

void CMainFrame::setBandsVisible(bool visible) {
    menuBar()->setVisible(visible);
    m_tabStrip->setVisible(visible);
    layoutScreen();
    if (CTriporaView* v = activeView()) v->update();
}

bool CMainFrame::onCommand(int commandId) {
    for (int tab = 0; tab < kTabCount; ++tab) {
        if (kTabCommands[tab] == commandId) {
            m_tabStrip->setSelection(tab);
            selectTab(tab);
            return true;
        }
    }
    switch (commandId) {
        case kCmdOptions: showOptions(); return true;
        case kCmdAbout: showAbout(); return true;
        case kCmdHelp: showHelp(); return true;
        case kCmdAlarmDismiss:
            if (m_alarm) m_alarm->dismissAlarm();
            return true;
        case kCmdAlarmSnooze:
            if (m_alarm) m_alarm->snoozeAlarm();
            return true;
        case kCmdNew:
            if (CTriporaView* v = activeView()) v->onNewEntry();
            return true;
        default: break;
    }
    // The view that shows routes its commands first, the Edit entries among them; what
    // it leaves, the frame applies to the focused field (a numeric field by its rules).
    CTriporaView* v = activeView();
    if (v && v->onCommand(commandId)) return true;
    return applyEditCommand(QApplication::focusWidget(), commandId);
}

void CMainFrame::showOptions() {
    OptionsDialog dialog(this);
    if (dialog.exec() == QDialog::Accepted && onOptionsChanged) onOptionsChanged();
}

void CMainFrame::showAbout() {
    AboutDialog about(this);
    about.exec();
}

void CMainFrame::setAlarmHandler(AlarmHandler* handler) {
    m_alarm = handler;
    if (m_alarm) m_alarm->sendCommand = [this](int command) { return onCommand(command); };
}

void CMainFrame::fireAlarm(int, int) {
    ++m_alarmFires;
    if (!m_alarm) return;
    QWidget* shown = m_alarm->fireAlarm();
    if (shown && shown != m_alarmBox) {
        m_alarmBox = shown;
        emit alarmShown(shown);
    }
}

int64_t CMainFrame::handleWindowMessage(uint32_t msg, uint64_t wparam, int64_t lparam) {
    if (msg == kMsgActivate) {
        if (m_whole) {
            showNormal();
            raise();
            activateWindow();
        } else if (QWidget* question = QApplication::activeModalWidget()) {
            // Start-up still asks (the home city on a first start): the question comes to
            // the front; the frame shows itself once it is whole.
            question->showNormal();
            question->raise();
            question->activateWindow();
        }
    } else if (msg == kMsgAlarmLaunch) {
        if (m_whole) {
            fireAlarm(static_cast<int>(wparam), static_cast<int>(lparam));
        } else {
            m_alarmsWaiting.push_back({static_cast<int>(wparam), static_cast<int>(lparam)});
        }
    }
    return 0;
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_whole) return;
    m_whole = true;
    // Alarm launches that came while start-up was still asking ring now, over the frame.
    QTimer::singleShot(0, this, [this] {
        const auto waiting = std::exchange(m_alarmsWaiting, {});
        for (const auto& [wparam, lparam] : waiting) fireAlarm(wparam, lparam);
    });
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && m_help) m_help->close();
}

void CMainFrame::showHelp() {
    // The frame does not wait for the help: it is a window beside the frame.
    if (!m_help) m_help = new HelpWindow(this);
    m_help->showPage(HelpWindow::contentsUrl());
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event) {
    // Enter and the action key never reach the screens of the frame.
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (widget && widget->window() == this && (key == Qt::Key_Return || key == Qt::Key_Enter || key == kActionKey)) {
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tripora
