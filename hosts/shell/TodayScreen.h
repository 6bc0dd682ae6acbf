// The device's Today screen: a window of the handheld's width with the date line and the
// hosted Today items stacked by their heights.
//
// It asks every item for a refresh every few seconds and at each change of the device's
// minute, gives the items their heights, paints them (the screen's background behind
// them, the screen's text colour) and forwards taps to the item under them. Items get
// their windows on the device's window bus below the shell's "Worker" window, where the
// program and the sync provider find them.
#pragma once

#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hosts/shell/TodayItemHost.h"
#include "platform/time/DeviceClock.h"
#include "platform/windows/WindowBus.h"

namespace tripora::shell {

class TodayScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 240;  // the handheld's screen
    static constexpr int kHeight = 320;
    static constexpr int kDotsPerInch = 96;
    static constexpr int kRefreshMs = 2000;

    // `bus` null: the items are not published (a one-off picture of the screen).
    TodayScreen(std::filesystem::path deviceDir, const platform::DeviceClock& clock,
                std::shared_ptr<platform::WindowBus> bus, platform::WindowId itemParent,
                QWidget* parent = nullptr);
    ~TodayScreen() override;

    // Loads and starts an item library; false with the reason.
    bool addItem(const std::filesystem::path& library, std::string* error);
    size_t itemCount() const { return m_items.size(); }

    // One refresh query to every item; relays the screen out when a height changed and
    // repaints where an item asked for it.
    void refreshItems();
    // Starts the periodic refresh.
    void startRefreshing();

    // After each refresh, writes what the screen shows to `file` (replaced whole):
    // "refresh N", "date <the date line>", then per item "item K height H" and the
    // lines the item drew.
    void setReportFile(std::filesystem::path file) { m_reportFile = std::move(file); }
    // What the screen shows now, as the report holds it (paints the screen to know).
    std::string report();

    QString dateLine() const;
    int refreshCount() const { return m_refreshes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // What an item's messages to its parent carry: the screen and which item asks.
    struct ItemContext {
        TodayScreen* screen;
        size_t index;
    };
    static int64_t sendToParent(void* context, uint32_t msg, uint64_t wparam, int64_t lparam);
    static uint64_t createWindow(void* context, const char* className, uint64_t parent, TpTodayBusProc proc,
                                 void* procContext);
    static void destroyWindow(void* context, uint64_t window);
    int dateLineHeight() const;
    QRect itemArea(size_t index) const;
    void paintBackground(QPainter& g, const QRect& area) const;
    void scheduleMinuteRefresh();
    void writeReport();

    std::filesystem::path m_device;
    std::string m_deviceString;
    const platform::DeviceClock& m_clock;
    std::shared_ptr<platform::WindowBus> m_bus;
    platform::WindowId m_itemParent;
    std::vector<std::unique_ptr<ItemContext>> m_contexts;
    std::vector<std::unique_ptr<TodayItemHost>> m_items;
    QTimer m_refresh;
    QTimer m_minute;
    int m_refreshes = 0;
    std::filesystem::path m_reportFile;
};

}  // namespace tripora::shell
