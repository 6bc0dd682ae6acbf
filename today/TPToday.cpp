// libTPToday.so: the Today item's entry points (see platform/today/TodayItemInterface.h).
#include <dlfcn.h>
#include <sys/utsname.h>

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include "platform/device/DeviceDirectory.h"
#include "platform/launch/ProgramStart.h"
#include "platform/today/TodayItemInterface.h"
#include "shared/ConditionTable.h"
#include "today/TodayConditionTable.h"
#include "today/TodayItem.h"

// The handle the host holds is the item itself.
struct TpTodayWindow {
    // Owned here, so resetting g_window destroys the item and, through its destructor, its window.
    std::unique_ptr<tripora::today::TodayItem> item;
};

namespace {

// The module's one item window.
std::unique_ptr<TpTodayWindow> g_window;

// The procedures of the windows published for the module: the host's window system may
// still be inside one while a window goes, so they live as long as the module.
std::mutex g_procsMutex;
// A std::list keeps each element's address as more are added, so the pointer handed to the host as
// a procedure context stays valid; entries are never removed.
std::list<tripora::platform::WindowBus::Handler> g_procs;

// The one procedure given to the host for every window; procContext picks the stored handler to
// call.
int64_t busProc(void* procContext, uint32_t msg, uint64_t wparam, int64_t lparam) {
    return (*static_cast<tripora::platform::WindowBus::Handler*>(procContext))(msg, wparam, lparam);
}

std::filesystem::path libraryFolder() {
    Dl_info info{};
    // dladdr on a function of this library gives the path of the loaded .so; empty when it cannot
    // be found.
    if (::dladdr(reinterpret_cast<void*>(&libraryFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const auto file = std::filesystem::canonical(info.dli_fname, ec);
    // Symbolic links are resolved when possible, else the path as loaded is used.
    return ec ? std::filesystem::path(info.dli_fname).parent_path() : file.parent_path();
}

// The newer platform: a system whose major version is above 3 (or build above 10000).
bool newerPlatform() {
    utsname u{};
    if (::uname(&u) != 0) return false;
    int major = 0;
    // Only the release's leading number is read, so "6.1.0" gives 6 and the newer platform; an
    // unreadable release leaves 0 and the older one.
    std::sscanf(u.release, "%d", &major);
    return major > 3;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) TpTodayWindow* tpTodayInitialize(TpTodayListItem* item,
                                                                        const TpTodayParent* parent) {
    // Any earlier item goes first, even on a refused call, so a disabled or mismatched init leaves
    // no item and no window behind.
    g_window.reset();
    // A host of another interface version lays its records out otherwise: refused.
    if (!item || item->version != TP_TODAY_INTERFACE_VERSION || !item->enabled || !parent ||
        parent->version != TP_TODAY_INTERFACE_VERSION || !parent->deviceDir || !QGuiApplication::instance()) {
        return nullptr;
    }
    using tripora::today::TodayItem;
    TodayItem::Setup setup;
    setup.deviceDir = parent->deviceDir;
    // The process-wide device directory is set before the item is built, so the item's store and
    // clock see this device.
    tripora::platform::setDeviceDirectory(setup.deviceDir);
    setup.libraryDir = libraryFolder();
    setup.conditions = &tripora::today::todayConditionTable();
    setup.screenWidth = parent->screenWidth;
    // A host that reports no dots per inch gets fonts sized for 96.
    setup.dotsPerInch = parent->dotsPerInch > 0 ? parent->dotsPerInch : 96;
    setup.newerPlatform = newerPlatform();
    setup.parentWindow = parent->window;
    // Without this callback sendToParent stays empty, and paint then asks for neither the
    // watermark nor the text colour.
    if (parent->sendToParent) {
        setup.sendToParent = [send = parent->sendToParent, context = parent->context](
                                 uint32_t msg, uint64_t w, int64_t l) { return send(context, msg, w, l); };
    }
    if (parent->window != 0) {
        // With a parent window, both callbacks are needed to publish and remove the item's window;
        // a host that gives only one is refused.
        if (!parent->createWindow || !parent->destroyWindow) return nullptr;
        setup.createWindow = [create = parent->createWindow, context = parent->context](
                                 const std::string& className, tripora::platform::WindowId under,
                                 tripora::platform::WindowBus::Handler handler) {
            tripora::platform::WindowBus::Handler* proc;
            {
                std::lock_guard lock(g_procsMutex);
                // The handler is stored under the lock before the host can call it, so busProc
                // never sees a half-added entry.
                proc = &g_procs.emplace_back(std::move(handler));
            }
            return create(context, className.c_str(), under, &busProc, proc);
        };
        setup.destroyWindow = [destroy = parent->destroyWindow, context = parent->context](
                                  tripora::platform::WindowId window) { destroy(context, window); };
    }
    // Copied, so the start callback does not depend on setup after it is moved into the item.
    const auto device = setup.deviceDir;
    setup.startProgram = [device](const std::filesystem::path& program) {
        return tripora::platform::startProgram(program, {}, device);
    };
    auto window = std::make_unique<TpTodayWindow>();
    window->item = std::make_unique<TodayItem>(std::move(setup));
    // An item that should have a window but failed to get one is refused, and g_window stays
    // empty.
    if (parent->window != 0 && window->item->window() == tripora::platform::kNoWindow) return nullptr;
    g_window = std::move(window);
    return g_window.get();
}

__attribute__((visibility("default"))) void tpTodayReload(void) {
    // Only sets the item's flags; the reload itself runs at its next refresh.
    if (g_window) g_window->item->requestReload();
}

__attribute__((visibility("default"))) int64_t tpTodayWindowProc(TpTodayWindow* window, uint32_t msg,
                                                                 uint64_t wparam, int64_t lparam) {
    // Any handle but the current item's, including one from before a re-initialization, answers 0.
    if (!window || window != g_window.get()) return 0;
    return window->item->windowProc(msg, wparam, lparam);
}

__attribute__((visibility("default"))) uint32_t tpTodayDescribe(TpTodayWindow* window, char* buffer,
                                                                uint32_t size) {
    if (!window || window != g_window.get()) return 0;
    std::string text;
    // Each line of the last drawing ends in a newline, the last one included.
    for (const auto& line : window->item->lastDrawing()) text += line + "\n";
    if (buffer && size > 0) {
        // At most size - 1 bytes are copied and a NUL ends them; with a length of 30 and a size of
        // 8, seven bytes are copied.
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    // Always the full length, so a caller can pass a null buffer first to learn the size it needs.
    return static_cast<uint32_t>(text.size());
}

}  // extern "C"
