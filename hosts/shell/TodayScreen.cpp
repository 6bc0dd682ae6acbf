/*
 * Hosts Today items in a fixed-size widget. addItem loads and starts each item with a parent
 * record whose callbacks route the item's colour and watermark requests and its window creation
 * and removal back to this screen; each item gets its own context record carrying its index. Items
 * are stacked below the date line by their current heights, and itemArea, paintEvent,
 * mouseReleaseEvent and the watermark callback all take positions from that same sum. refreshItems
 * queries every item, repaints and optionally writes a report. It runs from a periodic timer and
 * from a single-shot timer set again just after each minute boundary.
 */
#include "hosts/shell/TodayScreen.h"

#include <QDate>
#include <QLinearGradient>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/device/PrivateFile.h"
#include "shared/SystemTime.h"

namespace tripora::shell {

namespace {

const QColor kTextColour(24, 36, 64);
const QColor kSkyTop(206, 224, 246);
const QColor kSkyBottom(250, 252, 255);
const QColor kRule(150, 170, 200);

// The date line's font: the screen's own, bold at a fixed pixel size.
QFont dateLineFont(QFont f) {
    f.setPixelSize(13);
    f.setBold(true);
    return f;
}

}  // namespace

TodayScreen::TodayScreen(std::filesystem::path deviceDir, const platform::DeviceClock& clock,
                         std::shared_ptr<platform::WindowBus> bus, platform::WindowId itemParent,
                         QWidget* parent)
    : QWidget(parent),
      m_device(std::move(deviceDir)),
      m_deviceString(m_device.string()),
      m_clock(clock),
      m_bus(std::move(bus)),
      m_itemParent(itemParent) {
    setFixedSize(kWidth, kHeight);
    setWindowTitle(QStringLiteral("Today"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_refresh.setInterval(kRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &TodayScreen::refreshItems);
    // The minute timer is single-shot and rescheduled from its own timeout, so each firing aims at
    // the next minute boundary of the clock instead of drifting by a fixed interval.
    m_minute.setSingleShot(true);
    connect(&m_minute, &QTimer::timeout, this, [this] {
        refreshItems();
        scheduleMinuteRefresh();
    });
}

TodayScreen::~TodayScreen() {
    // The items go first: switching one off unpublishes its window through this screen.
    m_items.clear();
}

bool TodayScreen::addItem(const std::filesystem::path& library, std::string* error) {
    auto item = std::make_unique<TodayItemHost>();
    if (!item->load(library, error)) return false;
    // Each item's parent record names it, so that its background is the part of the
    // screen under it. The record lives as long as the screen.
    m_contexts.push_back(std::make_unique<ItemContext>(ItemContext{this, m_items.size()}));
    TpTodayParent parent{TP_TODAY_INTERFACE_VERSION,
                         m_bus ? m_itemParent : 0,
                         m_deviceString.c_str(),
                         kWidth,
                         kDotsPerInch,
                         m_contexts.back().get(),
                         &TodayScreen::sendToParent,
                         &TodayScreen::createWindow,
                         &TodayScreen::destroyWindow};
    if (!item->start(parent)) {
        // Dropping the context keeps m_contexts and m_items the same length, so indices keep
        // matching.
        m_contexts.pop_back();
        *error = library.string() + ": the item did not start";
        return false;
    }
    m_items.push_back(std::move(item));
    return true;
}

int64_t TodayScreen::sendToParent(void* context, uint32_t msg, uint64_t wparam, int64_t lparam) {
    const auto* c = static_cast<const ItemContext*>(context);
    switch (msg) {
        case TP_TODAY_GETCOLOR:
            // Only the text colour is answered; any other colour index gets 0.
            return wparam == TP_TODAY_COLOR_TEXT ? static_cast<int64_t>(kTextColour.rgba()) : 0;
        case TP_TODAY_DRAWWATERMARK: {
            const auto* w = reinterpret_cast<const TpTodayWatermark*>(lparam);
            if (!w || !w->target || !w->target->pixels) return 0;
            const TpTodayPaintTarget& t = *w->target;
            // Wraps the item's own pixel buffer without copying, so this painter writes straight
            // into it.
            QImage into(t.pixels, t.width, t.height, t.stride, QImage::Format_ARGB32_Premultiplied);
            into.setDevicePixelRatio(std::max(1, t.scale));
            QPainter g(&into);
            const QRect area = c->screen->itemArea(c->index);
            // Moves the screen so that the top of the item's area lands at (w->x, w->y) in the
            // buffer. For example, an item at y 60 with w->y 5 puts screen row 60 at buffer row 5
            // and screen row 55 at row 0.
            g.translate(-area.topLeft() + QPoint(w->x, w->y));
            c->screen->paintBackground(g, c->screen->rect());
            return 1;
        }
        default:
            return 0;
    }
}

uint64_t TodayScreen::createWindow(void* context, const char* className, uint64_t parent, TpTodayBusProc proc,
                                   void* procContext) {
    auto* screen = static_cast<ItemContext*>(context)->screen;
    if (!screen->m_bus) return 0;
    // The item's bus procedure and its context are captured in the published callback, so messages
    // sent over the bus reach that procedure with the context the item gave.
    return screen->m_bus->publish(className, parent, "tripora-shell",
                                  [proc, procContext](uint32_t msg, uint64_t wparam, int64_t lparam) {
                                      return proc(procContext, msg, wparam, lparam);
                                  });
}

void TodayScreen::destroyWindow(void* context, uint64_t window) {
    auto* screen = static_cast<ItemContext*>(context)->screen;
    if (screen->m_bus) screen->m_bus->unpublish(window);
}

QString TodayScreen::dateLine() const {
    const SystemTime today = SystemTime::fromSeconds(m_clock.localSeconds());
    return QLocale().toString(QDate(today.year, today.month, today.day), QLocale::LongFormat);
}

// The items start at this height, and the rule is drawn 2 pixels above it.
int TodayScreen::dateLineHeight() const { return QFontMetrics(dateLineFont(font())).height() + 10; }

QRect TodayScreen::itemArea(size_t index) const {
    int y = dateLineHeight();
    // Sums the heights of the items above; an index past the end yields a zero-height area at the
    // bottom of the stack.
    for (size_t i = 0; i < index && i < m_items.size(); ++i) y += m_items[i]->height();
    const int h = index < m_items.size() ? m_items[index]->height() : 0;
    return QRect(0, y, kWidth, h);
}

void TodayScreen::paintBackground(QPainter& g, const QRect& area) const {
    // The gradient always spans the full screen height, whatever the area, so a partial fill such
    // as a watermark matches the screen behind it.
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, kSkyTop);
    sky.setColorAt(1, kSkyBottom);
    g.fillRect(area, sky);
}

void TodayScreen::refreshItems() {
    for (auto& item : m_items) item->refresh();
    ++m_refreshes;
    // A changed height moves the items below; a changed item repaints itself. The whole
    // screen is one small picture, so it is simply painted again.
    update();
    if (!m_reportFile.empty()) writeReport();
}

void TodayScreen::startRefreshing() {
    refreshItems();
    refreshItems();  // the first one sizes the items before their fonts count
    m_refresh.start();
    scheduleMinuteRefresh();
}

void TodayScreen::scheduleMinuteRefresh() {
    const int64_t utc = m_clock.utcSeconds();
    // The remainder is made non-negative for negative seconds too. For example, 125 s is 5 s into
    // its minute, so the timer fires after 55 050 ms, which is 50 ms past the boundary.
    const int64_t intoMinute = ((utc % 60) + 60) % 60;
    m_minute.start(static_cast<int>((60 - intoMinute) * 1000 + 50));
}

void TodayScreen::paintEvent(QPaintEvent*) {
    QPainter g(this);
    paintBackground(g, rect());
    g.setFont(dateLineFont(font()));
    g.setPen(kTextColour);
    const int line = dateLineHeight();
    g.drawText(QRect(8, 0, kWidth - 16, line - 2), Qt::AlignLeft | Qt::AlignVCenter, dateLine());
    g.setPen(kRule);
    g.drawLine(QPoint(4, line - 2), QPoint(kWidth - 5, line - 2));
    // Rounds a fractional ratio up (1.5 becomes 2) and never goes below 1, so items draw at whole
    // device pixels at least as fine as the screen's.
    const int scale = std::max(1, static_cast<int>(std::ceil(devicePixelRatioF())));
    for (size_t i = 0; i < m_items.size(); ++i) {
        const QRect area = itemArea(i);
        if (area.height() > 0) m_items[i]->paint(g, area, scale);
    }
}

void TodayScreen::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const QRect area = itemArea(i);
        // The first area containing the point gets the tap, in coordinates relative to the area's
        // top-left; taps on the date line or below the last item reach no item.
        if (area.contains(pos)) {
            m_items[i]->tap(pos - area.topLeft());
            return;
        }
    }
}

std::string TodayScreen::report() {
    // The rendered image is not kept; rendering makes the items paint, so describe then reports
    // what they drew in that paint.
    QImage picture(size(), QImage::Format_ARGB32_Premultiplied);
    render(&picture);
    std::string text = "refresh " + std::to_string(m_refreshes) + "\ndate " + dateLine().toStdString() + "\n";
    for (size_t i = 0; i < m_items.size(); ++i) {
        text += "item " + std::to_string(i) + " height " + std::to_string(m_items[i]->height()) + "\n";
        // An item of zero height is not painted, so no lines are added for it.
        if (m_items[i]->height() > 0) text += m_items[i]->describe();
    }
    return text;
}

void TodayScreen::writeReport() {
    std::string error;
    platform::replaceFile(m_reportFile, report(), &error);
}

}  // namespace tripora::shell
