// One Today item as the home screen hosts it: its library loaded through the item
// interface (platform/today/TodayItemInterface.h), its record (height and flags) and
// its window.
#pragma once

#include <QImage>
#include <QPainter>
#include <QRect>

#include <filesystem>
#include <string>

#include "platform/today/TodayItemInterface.h"

namespace tripora::shell {

class TodayItemHost final {
public:
    TodayItemHost() = default;
    // Lets the item drop its caches and switches it off (its initialisation with a
    // disabled record), which takes its window away.
    ~TodayItemHost();
    TodayItemHost(const TodayItemHost&) = delete;
    TodayItemHost& operator=(const TodayItemHost&) = delete;

    // Loads the item library and finds its entry points; false with the reason.
    bool load(const std::filesystem::path& library, std::string* error);
    // Creates the item's window below the host's (the item initialisation with an
    // enabled record). False when the item gives none.
    bool start(const TpTodayParent& parent);

    // The refresh query; true when the item's height changed.
    bool refresh();
    // The clear-cache query.
    void clearCache();
    int height() const { return m_item.height; }
    // Paints the item into `area` (its size at the item's height) of `g`, at `scale`
    // device pixels to the item's one.
    void paint(QPainter& g, const QRect& area, int scale);
    // A tap at `pos` within the item.
    void tap(QPoint pos);
    // What the item drew in its last paint, one line each (empty when it cannot say).
    std::string describe() const;
    const std::filesystem::path& library() const { return m_library; }

private:
    std::filesystem::path m_library;
    void* m_handle = nullptr;
    TpTodayInitializeFn m_initialize = nullptr;
    TpTodayWindowProcFn m_proc = nullptr;
    TpTodayDescribeFn m_describe = nullptr;
    TpTodayWindow* m_window = nullptr;
    TpTodayParent m_parent{};
    TpTodayListItem m_item{TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
    QImage m_buffer;
};

}  // namespace tripora::shell
