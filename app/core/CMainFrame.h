// The main frame: the handheld's 240 x 320 screen with the tab's menu bar at the top,
// the tab's view in the middle and the strip of seven tab buttons along the bottom.
// Views are made the first time their tab is chosen and kept until the frame goes.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "app/core/AlarmHandler.h"
#include "app/core/CTriporaDoc.h"
#include "app/core/CommandIds.h"

class QMenu;

namespace tripora {

class CTriporaView;
class HelpWindow;
class TabStrip;

inline constexpr int kScreenWidth = 240;
inline constexpr int kScreenHeight = 320;
// The tab strip takes the bottom 25 rows of the screen, 295 to 319, all of them drawn.
inline constexpr int kTabStripTop = 295;

class CMainFrame final : public QMainWindow {
    Q_OBJECT
public:
    // Makes the view of a tab, as a child of `parent`.
    using ViewFactory = std::function<CTriporaView*(int tab, CTriporaDoc& doc, QWidget* parent)>;

    CMainFrame(CTriporaDoc& doc, ViewFactory factory);
    ~CMainFrame() override;

    // Opens on the tab stored as "Num"; a number outside 0..6 opens tab 0.
    void restoreTab();
    // Creates the tab's view when it does not exist yet, then shows it with its menu
    // and stores the tab as "Num". Choosing the tab that shows does nothing more.
    void selectTab(int tab);

    int currentTab() const { return m_current; }
    CTriporaView* view(int tab) const { return m_views[tab]; }
    CTriporaView* activeView() const { return m_current >= 0 ? m_views[m_current] : nullptr; }
    // The menu bar resource that shows (143 ... 150), 0 before the first tab.
    int menuId() const { return m_menuId; }
    TabStrip* tabStrip() const { return m_tabStrip; }
    // The "Tabs" menu of a tab's menu bar (a tab's menus are made when first shown or
    // asked for).
    QMenu* tabMenu(int tab);

    // A menu or tab command; false when nobody handles it.
    bool onCommand(int commandId);
    // The alarm that fires, dismisses and snoozes (commands 202 and 203); without one
    // the alarm's launches and commands are counted and otherwise ignored.
    void setAlarmHandler(AlarmHandler* handler);
    // The alarm-fire operation: the alarm's window shows (one at a time; one that still
    // shows comes to the front instead).
    void fireAlarm(int wparam, int lparam);
    int alarmFireCount() const { return m_alarmFires; }
    // A window message from another process (the hand-over of a second start). Until the
    // frame has been shown whole (start-up may still be asking for the home city), a
    // request to come to the front brings the open question to the front instead, and
    // alarm launches wait until the frame shows.
    int64_t handleWindowMessage(uint32_t msg, uint64_t wparam, int64_t lparam);

    // The help window (Help, F1): made the first time help is asked for, then kept and
    // brought back at the contents. Null before.
    HelpWindow* helpWindow() const { return m_help; }
    // Told after the Options dialog closes with OK; the Today item reloads then.
    std::function<void()> onOptionsChanged;

signals:
    // A window that shows the alarm's message has opened (once per box, however often
    // the alarm fires while it shows).
    void alarmShown(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // The program ends when the frame is closed: the help window goes with it.
    void closeEvent(QCloseEvent* event) override;

private:
    // The frame's shortcuts (Help, New); the menus are made per tab by menusOf.
    void buildMenus();
    // The popups of a tab's menu bar, made the first time they are needed.
    const QList<QMenu*>& menusOf(int tab);
    void showMenuOf(int tab);
    void layoutScreen();
    void setBandsVisible(bool visible);
    void showOptions();
    void showAbout();
    void showHelp();

    CTriporaDoc& m_doc;
    ViewFactory m_factory;
    std::array<CTriporaView*, kTabCount> m_views{};
    int m_current = -1;
    int m_menuId = 0;
    QWidget* m_screen = nullptr;
    TabStrip* m_tabStrip = nullptr;
    // The popups of each tab's menu bar, by tab; empty until first needed.
    std::array<QList<QMenu*>, kTabCount> m_menus;
    std::array<std::array<QAction*, kTabCount>, kTabCount> m_tabActions{};
    int m_alarmFires = 0;
    // Whether the frame has shown, whole, once; alarm launches that came before.
    bool m_whole = false;
    std::vector<std::pair<int, int>> m_alarmsWaiting;
    HelpWindow* m_help = nullptr;
    AlarmHandler* m_alarm = nullptr;
    QPointer<QWidget> m_alarmBox;  // the alarm's window while it shows
};

}  // namespace tripora
