// The Today item: the window that the home screen hosts, its refresh and its painting.
//
// The host (tripora-shell) drives it through window messages on its interface thread:
// the periodic refresh query gives the item its height and may reload its data or
// recompute its clocks, paint draws it, a tap starts the program. The program and the
// sync provider reach it across processes with the reload message (1375) on the
// device's window bus; that message only sets two flags, so it is answered on the bus's
// own thread at once and served at the next refresh query. The item has no timer.
#pragma once

#include <QImage>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "platform/time/DeviceClock.h"
#include "platform/today/TodayItemInterface.h"
#include "platform/windows/WindowBus.h"
#include "shared/ConditionTable.h"
#include "today/TodayFonts.h"
#include "today/TodayPainter.h"
#include "today/TodaySnapshot.h"

namespace tripora::today {

class TodayItem final {
public:
    struct Setup {
        std::filesystem::path deviceDir;
        // The folder of the item's library: the program is looked for beside it.
        std::filesystem::path libraryDir;
        std::shared_ptr<const platform::UtcSource> utc = platform::defaultUtcSource();
        const platform::TimeZoneService* zones = &platform::TimeZoneService::system();
        const ConditionTable* conditions = nullptr;  // the item's table 163
        int screenWidth = 240;
        int dotsPerInch = 96;
        bool newerPlatform = true;
        // The host window the item's window is published under (kNoWindow: not published),
        // and how: by default on this process's bus of the device.
        platform::WindowId parentWindow = platform::kNoWindow;
        std::function<platform::WindowId(const std::string& className, platform::WindowId parent,
                                         platform::WindowBus::Handler handler)>
            createWindow;
        std::function<void(platform::WindowId)> destroyWindow;
        // The item's messages to its parent (text colour, background); may be empty.
        std::function<int64_t(uint32_t msg, uint64_t wparam, int64_t lparam)> sendToParent;
        // Starts a program file; true when it started.
        std::function<bool(const std::filesystem::path&)> startProgram;
    };

    static constexpr char kWindowClass[] = "NorvaneTPToday";

    // Creates the item window (published on the device's bus under setup.parentWindow
    // when that is given), builds the fonts and requests a reload.
    explicit TodayItem(Setup setup);
    // Unpublishes the window.
    ~TodayItem();
    TodayItem(const TodayItem&) = delete;
    TodayItem& operator=(const TodayItem&) = delete;

    // The item window's procedure for the host's messages (see TodayItemInterface.h).
    int64_t windowProc(uint32_t msg, uint64_t wparam, int64_t lparam);

    // The reload request: the next refresh reloads, and the item shows again. Any thread.
    void requestReload();

    // The refresh query with the host's record of the item:
    //  1. h := the height as known before this refresh (54 without fonts, which are then
    //     built and count from the next refresh on).
    //  2. Sized before (flags bit 0) at height h: run the clock update, repaint on a
    //     change; the height is unchanged (false).
    //  3. Else mark it sized and run the clock update; the height becomes h when it
    //     changed something or there is something to show (a snapshot, and the item is
    //     not hidden), else 0. True when the height changed.
    //  4. With a home city, or while not shown: shown from now on.
    //  5. Without a home city: shown only when the program lies beside the library;
    //     else hidden (height 0, false).
    bool refresh(TpTodayListItem& item);

    // The clock update: reloads when asked to or when the device's local date moved on
    // since the last reload; else, when the device's minute changed, recomputes the
    // biases and the cities' local times. True when anything changed.
    bool clockUpdate();

    // The clear-cache query: drops the snapshot and the fonts.
    void clearCache();

    // Draws the item into `target` (off-screen first, then copied; straight into the
    // target when no off-screen picture can be made).
    void paint(const TpTodayPaintTarget& target);

    // Starts the program found beside the library; false when there is none or it did
    // not start.
    bool tap();

    // Whether a repaint was asked for since the last paint.
    bool needsRepaint() const { return m_needsRepaint; }
    const TodaySnapshot* snapshot() const { return m_snapshot.get(); }
    bool shown() const { return m_flags->show; }
    bool hasFonts() const { return m_fonts.has_value(); }
    int height() const;
    platform::WindowId window() const { return m_window; }
    // What the last paint drew, one line each.
    const TodayDrawing& lastDrawing() const { return m_drawing; }

private:
    void reload();
    // Recomputes the biases and shown times of the rows whose minute changed.
    bool updateMinutes(const platform::DeviceClock::Reading& now);
    void buildFonts();
    void loadPictures();
    bool programBeside() const;

    Setup m_setup;
    platform::DeviceClock m_clock;
    platform::WindowId m_window = platform::kNoWindow;
    // Set by the reload request from any thread, also while the item goes away.
    struct Flags {
        std::atomic<bool> reloadRequested{false};
        std::atomic<bool> show{false};
    };
    std::shared_ptr<Flags> m_flags = std::make_shared<Flags>();
    std::unique_ptr<TodaySnapshot> m_snapshot;
    std::optional<TodayFonts> m_fonts;
    std::map<int, QImage> m_pictures;  // by picture number
    QImage m_icon;
    int m_scale = 1;  // of the last paint: the pictures are drawn for it
    QImage m_offscreen;
    TodayDrawing m_drawing;
    bool m_needsRepaint = false;
};

}  // namespace tripora::today
