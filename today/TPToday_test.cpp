// The built libTPToday.so through its C interface, as a host loads it.
#include <dlfcn.h>

#include <gtest/gtest.h>
#include <QImage>

#include <cstring>
#include <string>

#include "platform/testing/TestSupport.h"
#include "platform/today/TodayItemInterface.h"
#include "platform/windows/WindowBus.h"
#include "shared/NotifyTodayItem.h"

namespace tripora::today {
namespace {

// Opens the built library for one test and closes it when the test ends.
class TodayLibrary {
public:
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails dlopen here. RTLD_LOCAL
    // keeps the library's symbols out of the global scope.
    TodayLibrary() : m_handle(::dlopen(TRIPORA_TODAY_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {}
    ~TodayLibrary() {
        if (m_handle) ::dlclose(m_handle);
    }
    void* handle() const { return m_handle; }
    template <typename T>
    T entry(const char* name) const {
        // dlsym answers null for a name the library does not export, which the checks below rely
        // on.
        return reinterpret_cast<T>(::dlsym(m_handle, name));
    }

private:
    void* m_handle;
};

TEST(TPToday, TheLibraryShowsItsEntryPointsOnly) {
    TodayLibrary lib;
    ASSERT_TRUE(lib.handle()) << ::dlerror();
    for (const char* name : {"tpTodayInitialize", "tpTodayReload", "tpTodayWindowProc", "tpTodayDescribe"})
        EXPECT_TRUE(lib.entry<void*>(name)) << name;
    // The code it carries stays its own: nothing of the platform layer is exported.
    EXPECT_FALSE(
        lib.entry<void*>("_ZN7tripora8platform18setDeviceDirectoryERKNSt10filesystem7__cxx114pathE"));
    // A symbol of the shared code linked into the library must not be visible either.
    EXPECT_FALSE(lib.entry<void*>("_ZN7tripora15notifyTodayItemEj"));
}

// Loads the library as a host would, publishes its window, refreshes and paints it through the
// message procedure, and ends by disabling it.
TEST(TPToday, AHostDrivesTheItemThroughItsWindow) {
    testing::ScopedDevice device;
    TodayLibrary lib;
    ASSERT_TRUE(lib.handle()) << ::dlerror();
    const auto init = lib.entry<TpTodayInitializeFn>("tpTodayInitialize");
    const auto reload = lib.entry<TpTodayReloadFn>("tpTodayReload");
    const auto proc = lib.entry<TpTodayWindowProcFn>("tpTodayWindowProc");
    const auto describe = lib.entry<TpTodayDescribeFn>("tpTodayDescribe");

    auto bus = platform::WindowBus::forDevice(device.path());
    const auto handler = [](uint32_t, uint64_t, int64_t) -> int64_t { return 0; };
    // Two host windows, one under the desktop and one under that; the inner one is the parent
    // handed to the item.
    const auto outer = bus->publish("Worker", platform::kDesktopWindow, "host", handler);
    const auto inner = bus->publish("Worker", outer, "host", handler);
    const std::string dir = device.path().string();
    // The host publishes the item's window on its own bus.
    struct Host {
        platform::WindowBus* bus;
        int windows = 0;
    } host{bus.get()};
    TpTodayParent parent{
        TP_TODAY_INTERFACE_VERSION,
        inner,
        dir.c_str(),
        240,
        96,
        &host,
        nullptr,
        [](void* context, const char* className, uint64_t under, TpTodayBusProc proc,
           void* procContext) -> uint64_t {
            // The host's create callback publishes the item's class under `under` on the same bus
            // and routes messages back through the library's procedure.
            auto* h = static_cast<Host*>(context);
            ++h->windows;
            return h->bus->publish(className, under, "host",
                                   [proc, procContext](uint32_t m, uint64_t w, int64_t l) {
                                       return proc(procContext, m, w, l);
                                   });
        },
        [](void* context, uint64_t window) { static_cast<Host*>(context)->bus->unpublish(window); }};

    // A host of another version is refused.
    TpTodayListItem other{TP_TODAY_INTERFACE_VERSION + 1, 1, 0, 0};
    // An item record of a later version is refused before anything is built.
    EXPECT_FALSE(init(&other, &parent));
    TpTodayParent otherParent = parent;
    otherParent.version = TP_TODAY_INTERFACE_VERSION + 1;
    TpTodayListItem record{TP_TODAY_INTERFACE_VERSION, 1, 0, 0};
    EXPECT_FALSE(init(&record, &otherParent));
    // Neither refused call got as far as creating a window.
    EXPECT_EQ(host.windows, 0);

    TpTodayWindow* window = init(&record, &parent);
    ASSERT_TRUE(window);
    EXPECT_EQ(host.windows, 1);
    // Published where the program and the sync provider look for it.
    EXPECT_EQ(notifyTodayItem(*bus, 0), 1);
    // The first refresh sizes the item, and the changed height makes it answer 1.
    EXPECT_EQ(proc(window, TP_TODAY_QUERYREFRESH, 0, reinterpret_cast<int64_t>(&record)), 1);
    EXPECT_GT(record.height, 0);  // a first start: the build tree's program is found
    // As wide as the screen width given to the host record, at scale 1.
    QImage image(240, record.height, QImage::Format_ARGB32_Premultiplied);
    TpTodayPaintTarget target{image.bits(), image.width(), image.height(),
                              static_cast<int32_t>(image.bytesPerLine()), 1};
    proc(window, TP_TODAY_PAINT, reinterpret_cast<uint64_t>(&target), 0);
    // A null buffer only measures; the string gets one byte more for the NUL.
    const uint32_t length = describe(window, nullptr, 0);
    std::string text(length + 1, '\0');
    EXPECT_EQ(describe(window, text.data(), static_cast<uint32_t>(text.size())), length);
    EXPECT_NE(text.find("Tap here to launch"), std::string::npos) << text;
    char small[8];
    EXPECT_EQ(describe(window, small, sizeof small), length);
    // An eight-byte buffer holds seven characters and the NUL, while the answer is still the full
    // length.
    EXPECT_EQ(std::strlen(small), 7u);
    reload();
    // Messages the item does not know are answered 0.
    EXPECT_EQ(proc(window, 999, 0, 0), 0);

    // Disabled: everything goes, the window too.
    record.enabled = 0;
    // A disabled record is refused, but the earlier item is destroyed first.
    EXPECT_FALSE(init(&record, &parent));
    EXPECT_EQ(notifyTodayItem(*bus, 0), 0);
    // The old handle no longer matches the current item, so the procedure answers 0.
    EXPECT_EQ(proc(window, TP_TODAY_QUERYREFRESH, 0, reinterpret_cast<int64_t>(&record)), 0);
}

}  // namespace
}  // namespace tripora::today
