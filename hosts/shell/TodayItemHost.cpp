/*
 * Loads a Today item's shared library, resolves its entry points and drives the item through them.
 * start calls the resolved initialise function with an enabled record and keeps the window it
 * returns, so load must succeed before start. refresh, clearCache, paint, tap and describe all go
 * through that window, and they do nothing or return false or empty until start has succeeded. The
 * destructor switches a started item off through the same initialise function and then closes the
 * library.
 */
#include "hosts/shell/TodayItemHost.h"

#include <dlfcn.h>

namespace tripora::shell {

TodayItemHost::~TodayItemHost() {
    // Only a started item is switched off; the disabled record goes through the same initialise
    // entry point, with the parent record kept from start.
    if (m_window) {
        // As the platform's Today screen does before it lets an item go.
        clearCache();
        TpTodayListItem off{TP_TODAY_INTERFACE_VERSION, 0, 0, 0};
        m_initialize(&off, &m_parent);
    }
    if (m_handle) ::dlclose(m_handle);
}

bool TodayItemHost::load(const std::filesystem::path& library, std::string* error) {
    m_library = library;
    // Never unmapped: the window system's thread may still be inside one of the item's
    // window procedures while the item goes.
    m_handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!m_handle) {
        *error = ::dlerror();
        return false;
    }
    m_initialize = reinterpret_cast<TpTodayInitializeFn>(::dlsym(m_handle, "tpTodayInitialize"));
    m_proc = reinterpret_cast<TpTodayWindowProcFn>(::dlsym(m_handle, "tpTodayWindowProc"));
    m_describe = reinterpret_cast<TpTodayDescribeFn>(::dlsym(m_handle, "tpTodayDescribe"));
    // tpTodayReload must exist but is not kept; tpTodayDescribe is optional, and describe returns
    // empty without it.
    if (!m_initialize || !m_proc || !::dlsym(m_handle, "tpTodayReload")) {
        *error = library.string() + " is no Today item (its entry points are missing)";
        ::dlclose(m_handle);
        m_handle = nullptr;
        return false;
    }
    return true;
}

bool TodayItemHost::start(const TpTodayParent& parent) {
    m_parent = parent;
    m_item = {TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
    m_window = m_initialize(&m_item, &m_parent);
    return m_window != nullptr;
}

bool TodayItemHost::refresh() {
    if (!m_window) return false;
    // m_item is passed by address, so the item can change the record whose height height() then
    // reads.
    return m_proc(m_window, TP_TODAY_QUERYREFRESH, 0, reinterpret_cast<int64_t>(&m_item)) != 0;
}

void TodayItemHost::clearCache() {
    if (m_window) m_proc(m_window, TP_TODAY_CLEARCACHE, 0, 0);
}

void TodayItemHost::paint(QPainter& g, const QRect& area, int scale) {
    if (!m_window || area.isEmpty()) return;
    const QSize pixels = area.size() * scale;
    // The buffer is reallocated only when the device-pixel size changes; for example, a 240×40
    // area at scale 2 needs 480×80.
    if (m_buffer.size() != pixels) m_buffer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_buffer.setDevicePixelRatio(1);
    TpTodayPaintTarget target{m_buffer.bits(), m_buffer.width(), m_buffer.height(),
                              static_cast<int32_t>(m_buffer.bytesPerLine()), scale};
    m_proc(m_window, TP_TODAY_ERASEBKGND, 0, 0);
    m_proc(m_window, TP_TODAY_PAINT, reinterpret_cast<uint64_t>(&target), 0);
    // The ratio stays 1 while the item writes raw pixels; setting it to the scale afterwards makes
    // drawImage place the buffer at the area's logical size.
    m_buffer.setDevicePixelRatio(scale);
    g.drawImage(area.topLeft(), m_buffer);
}

void TodayItemHost::tap(QPoint pos) {
    if (!m_window) return;
    // Packs the position as a window message does, with y in the upper 16 bits and x in the lower
    // 16; for example, (10, 3) becomes 0x3000A.
    const int64_t at = (int64_t{pos.y() & 0xFFFF} << 16) | (pos.x() & 0xFFFF);
    m_proc(m_window, TP_TODAY_LBUTTONUP, 0, at);
}

std::string TodayItemHost::describe() const {
    if (!m_window || !m_describe) return {};
    // The first call, with no buffer, only asks for the length; the second gets length plus one
    // bytes to leave room for a terminator, and resize then drops that byte.
    const uint32_t length = m_describe(m_window, nullptr, 0);
    std::string text(length + 1, '\0');
    m_describe(m_window, text.data(), static_cast<uint32_t>(text.size()));
    text.resize(length);
    return text;
}

}  // namespace tripora::shell
