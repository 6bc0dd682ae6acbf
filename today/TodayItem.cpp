/*
 * Runs one Today item inside a host: it publishes a window under the host's, reads a snapshot of
 * clocks and forecast from the device store, and paints it on request. The host drives it through
 * windowProc. A refresh query runs clockUpdate, which either reloads the whole snapshot or only
 * moves the clocks to the current minute, and then settles the height the host should give the
 * item. Reload requests, from the host or from another process through the window, only set shared
 * flags that the next refresh consumes. Pictures and the icon follow the scale of the last paint,
 * and the fonts follow the dots per inch.
 */
#include "today/TodayItem.h"

#include <unistd.h>

#include <QPainter>

#include <algorithm>
#include <cstring>

#include "platform/device/SystemFiles.h"
#include "platform/objectstore/ObjectStore.h"
#include "platform/time/Civil.h"
#include "shared/Messages.h"
#include "shared/ZoneBias.h"
#include "shared/gui/ConditionPictures.h"

namespace tripora::today {

namespace {

constexpr int kInitialWindowHeight = 20;

std::string ownProgramPath() {
    char buffer[4096];
    // readlink does not end the text with a NUL, so the length it returns bounds the string;
    // failure gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// Compares the calendar day only, so any time of day on the same date counts as the same.
bool sameDate(const SystemTime& a, const SystemTime& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

}  // namespace

TodayItem::TodayItem(Setup setup)
    : m_setup(std::move(setup)), m_clock(m_setup.deviceDir, m_setup.utc, m_setup.zones) {
    if (m_setup.parentWindow != platform::kNoWindow) {
        // A host that gives no create callback gets the device's own bus, with this process's
        // program named as the publisher.
        if (!m_setup.createWindow) {
            auto bus = platform::WindowBus::forDevice(m_setup.deviceDir);
            m_setup.createWindow = [bus](const std::string& className, platform::WindowId parent,
                                         platform::WindowBus::Handler handler) {
                return bus->publish(className, parent, ownProgramPath(), std::move(handler));
            };
            m_setup.destroyWindow = [bus](platform::WindowId window) { bus->unpublish(window); };
        }
        // Only the reload request comes across processes; it sets two flags and is
        // answered at once, so the sender goes on without waiting for the screen.
        m_window = m_setup.createWindow(kWindowClass, m_setup.parentWindow,
                                        [flags = m_flags](uint32_t msg, uint64_t, int64_t) -> int64_t {
                                            if (msg == kMsgTodayRefresh) {
                                                flags->reloadRequested = true;
                                                flags->show = true;
                                            }
                                            return 0;
                                        });
    }
    // Icon and fonts are ready before the first refresh; the snapshot waits until then through the
    // reload request.
    m_icon = todayIcon(m_scale);
    buildFonts();
    requestReload();
}

TodayItem::~TodayItem() {
    // Only a window that was actually created is removed, and only if there is a callback to
    // remove it.
    if (m_window != platform::kNoWindow && m_setup.destroyWindow) m_setup.destroyWindow(m_window);
}

void TodayItem::requestReload() {
    m_flags->reloadRequested = true;
    m_flags->show = true;
}

// Before buildFonts, and after clearCache, this is the fixed 54.
int TodayItem::height() const { return m_fonts ? m_fonts->itemHeight() : TodayFonts::kHeightWithoutFonts; }

void TodayItem::buildFonts() { m_fonts.emplace(m_setup.dotsPerInch, m_setup.newerPlatform); }

void TodayItem::clearCache() {
    m_snapshot.reset();
    // The next refresh finds no snapshot and no fonts; fonts are rebuilt there, and the snapshot
    // after a reload request or a date change.
    m_pictures.clear();
    m_fonts.reset();
}

void TodayItem::loadPictures() {
    m_pictures.clear();
    if (!m_snapshot) return;
    for (int k = 0; k < m_snapshot->forecast.days; ++k) {
        const int number = m_snapshot->forecast.columns[k].pictureNumber;
        // Columns without a picture resource are skipped, and a number shared by several days is
        // drawn only once.
        if (m_snapshot->forecast.columns[k].pictureResource == 0 || m_pictures.count(number)) continue;
        // Drawn at m_scale, so paint calls this again whenever the host's scale changes.
        m_pictures[number] = conditionPicture(conditionBitmap(number), kPictureSize, m_scale);
    }
}

void TodayItem::reload() {
    static const ConditionTable kNoConditions{std::string_view()};
    std::string error;
    const auto store = platform::ObjectStore::device(&error);
    m_snapshot = std::make_unique<TodaySnapshot>(
        loadTodaySnapshot(store, m_clock, m_setup.conditions ? *m_setup.conditions : kNoConditions));
    loadPictures();
    // The rows get their times at once rather than at the next refresh.
    updateMinutes(m_clock.now());
}

bool TodayItem::updateMinutes(const platform::DeviceClock::Reading& now) {
    if (!m_snapshot) return false;
    // floorDiv keeps minutes correct before the epoch: -30 s falls in minute -1, not 0.
    const int64_t localMinute = platform::floorDiv(now.local, 60);
    const int64_t utcMinute = platform::floorDiv(now.utc, 60);
    const auto fresh = [&](const TodayClockEntry& e) {
        return e.localMinute == localMinute && e.utcMinute == utcMinute;
    };
    bool changed = false;
    TodayClockEntry& home = m_snapshot->clocks[0];
    // Without a home city the other clocks are reckoned from the device's own zone, so
    // they still tell their cities' time.
    int32_t homeBias = static_cast<int32_t>(platform::floorDiv(now.utc - now.local, 60));
    if (home.valid) {
        if (!fresh(home)) {
            // An unknown zone counts as bias 0.
            home.bias = zoneBiasAtInstant(*m_setup.zones, home.zoneIndex, now.utc).value_or(0);
            home.localMinute = localMinute;
            home.utcMinute = utcMinute;
            home.shownTime = SystemTime::fromSeconds(now.local);
            changed = true;
        }
        homeBias = home.bias;
    }
    // Only rows 1 and 2 follow the home clock; each is refreshed when its stored minutes differ
    // from now.
    for (int row = 1; row < 3; ++row) {
        TodayClockEntry& e = m_snapshot->clocks[row];
        if (!e.valid || fresh(e)) continue;
        e.bias = zoneBiasAtInstant(*m_setup.zones, e.zoneIndex, now.utc).value_or(0);
        e.localMinute = localMinute;
        e.utcMinute = utcMinute;
        e.shownTime = cityLocalTime(now, homeBias, e.bias);
        changed = true;
    }
    return changed;
}

bool TodayItem::clockUpdate() {
    // exchange clears the request as it reads it, so one request yields one reload even if another
    // arrives during it.
    if (m_flags->reloadRequested.exchange(false)) {
        reload();
        return true;
    }
    if (!m_snapshot) return false;
    const auto now = m_clock.now();
    // When the local date differs from the home clock's reload time, for instance at 00:00 after a
    // day shown since 23:59, the whole snapshot is reloaded to get the new day's forecast.
    if (m_snapshot->clocks[0].valid &&
        !sameDate(SystemTime::fromSeconds(now.local), m_snapshot->clocks[0].reloadTime)) {
        reload();
        return true;
    }
    return updateMinutes(now);
}

bool TodayItem::programBeside() const {
    return platform::resolveSystemProgram("Tripora.exe", m_setup.libraryDir).has_value();
}

bool TodayItem::refresh(TpTodayListItem& item) {
    // Taken before the fonts are rebuilt, so after a clear-cache this refresh reports 54 and the
    // next one, finding another height, moves to the fonts' height.
    const int h = height();
    if (!m_fonts) buildFonts();
    bool result = false;
    // The host already has the current height: only a repaint is scheduled, and the answer stays
    // false.
    if ((item.flags & TP_TODAY_ITEM_SIZED) && item.height == h) {
        if (clockUpdate()) m_needsRepaint = true;
    } else {
        item.flags |= TP_TODAY_ITEM_SIZED;
        const bool changed = clockUpdate();
        // An item with something to show keeps its height even when this refresh
        // changed nothing (its height moved to that of its fonts).
        const int newHeight = changed || (m_snapshot && m_flags->show) ? h : 0;
        // Answers true when the host must resize or redraw.
        result = item.height != newHeight || changed;
        item.height = newHeight;
        if (result) m_needsRepaint = true;
    }
    // A valid snapshot, or an item already hidden, is shown again at the next refresh.
    if ((m_snapshot && m_snapshot->valid) || !m_flags->show) {
        m_flags->show = true;
        return result;
    }
    // With no valid data the item stays visible only while the program can be found beside the
    // library, so a tap can start it.
    if (programBeside()) {
        m_flags->show = true;
        return result;
    }
    m_flags->show = false;
    // Hidden: height 0 and no change reported.
    item.height = 0;
    return false;
}

void TodayItem::paint(const TpTodayPaintTarget& target) {
    if (!target.pixels || target.width <= 0 || target.height <= 0) return;
    const int scale = std::max(1, target.scale);
    // A new scale redraws the icon and pictures at that many device pixels per unit.
    if (scale != m_scale) {
        m_scale = scale;
        m_icon = todayIcon(scale);
        loadPictures();
    }
    QImage direct(target.pixels, target.width, target.height, target.stride,
                  QImage::Format_ARGB32_Premultiplied);
    // The offscreen image keeps the host's size, so the host's buffer is written only once, whole,
    // at the end.
    if (m_offscreen.size() != direct.size())
        m_offscreen = QImage(direct.size(), QImage::Format_ARGB32_Premultiplied);
    // A QImage of nonzero size is null only when allocation failed; drawing then goes straight
    // into the host's pixels.
    QImage& canvas = m_offscreen.isNull() ? direct : m_offscreen;

    // The screen's background first, by the host, before the item paints over it.
    bool background = false;
    QColor text = Qt::black;
    // Only on the newer platform with a host callback does the host draw the watermark into the
    // canvas and give the text colour; otherwise the text is black.
    if (m_setup.newerPlatform && m_setup.sendToParent) {
        TpTodayPaintTarget into{canvas.bits(), canvas.width(), canvas.height(),
                                static_cast<int32_t>(canvas.bytesPerLine()), scale};
        TpTodayWatermark watermark{&into, 0, 0};
        background =
            m_setup.sendToParent(TP_TODAY_DRAWWATERMARK, 0, reinterpret_cast<int64_t>(&watermark)) != 0;
        const auto rgb = static_cast<QRgb>(m_setup.sendToParent(TP_TODAY_GETCOLOR, TP_TODAY_COLOR_TEXT, 0));
        text = QColor::fromRgb(rgb);
    }
    canvas.setDevicePixelRatio(scale);
    {
        QPainter g(&canvas);
        g.setRenderHint(QPainter::TextAntialiasing);
        TodayPaintInput in;
        in.snapshot = m_snapshot.get();
        in.show = m_flags->show;
        in.fonts = m_fonts ? &*m_fonts : nullptr;
        in.textColour = text;
        // Tells the painter the background is already there, so it does not paint its own.
        if (background) in.background = [](QPainter&, const QRect&) { return true; };
        in.icon = &m_icon;
        in.pictures = &m_pictures;
        // Drawn in device-independent units: with a 240-pixel target at scale 2, the rectangle is
        // 120 wide.
        m_drawing = paintTodayItem(g, QRect(0, 0, target.width / scale, target.height / scale), in);
    }
    if (&canvas != &direct) {
        // Copied row by row because the host's stride can differ from the canvas's; each row is
        // width x 4 bytes of ARGB.
        for (int y = 0; y < target.height; ++y) {
            std::memcpy(target.pixels + static_cast<size_t>(y) * target.stride, canvas.constScanLine(y),
                        static_cast<size_t>(target.width) * 4);
        }
    }
    m_needsRepaint = false;
}

bool TodayItem::tap() {
    const auto program = platform::resolveSystemProgram("Tripora.exe", m_setup.libraryDir);
    // True only when the program is found, a start callback exists and the start succeeds.
    return program && m_setup.startProgram && m_setup.startProgram(*program);
}

int64_t TodayItem::windowProc(uint32_t msg, uint64_t wparam, int64_t lparam) {
    switch (msg) {
        case TP_TODAY_PAINT:
            // A paint message without a target is ignored.
            if (wparam) paint(*reinterpret_cast<const TpTodayPaintTarget*>(wparam));
            return 0;
        case TP_TODAY_ERASEBKGND:
            return 1;
        case TP_TODAY_LBUTTONUP:
            tap();
            return 0;
        case TP_TODAY_CLEARCACHE:
            clearCache();
            return 0;
        case TP_TODAY_QUERYREFRESH:
            // The refresh answer goes back as 0 or 1; with no item record it is 0.
            return lparam ? refresh(*reinterpret_cast<TpTodayListItem*>(lparam)) : 0;
        case TP_TODAY_RELOAD:
            requestReload();
            return 0;
        default:
            return 0;
    }
}

}  // namespace tripora::today
