// libTPDevice.so as the sync service uses it: loaded with dlopen, called through its C
// exports and the handler's table of operations, on real device directories.
#include <dlfcn.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/device/DeviceDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/sync/ReplObjHandler.h"
#include "platform/testing/TestSupport.h"
#include "platform/time/DeviceClock.h"
#include "platform/windows/test/WindowBusWorker.h"
#include "platform/windows/test/WindowBusWorkerProcess.h"
#include "shared/CurrencyStore.h"
#include "shared/Messages.h"
#include "shared/SyncPacket.h"
#include "shared/WeatherStore.h"

namespace tripora {
namespace {

using platform::RegRoot;
using platform::RegStatus;

// The host stands at 20:00 UTC on Monday 4 January 2027; the device's clock, in Tokyo,
// shows 05:00 on Tuesday 5 January: "today" is the device's local date, not the host's.
constexpr char kFakeUtc[] = "2027-01-04T20:00:00Z";
// The device clock's zone index; the clock is also set to kDeviceNow, so the provider's local time
// is 05:00 on the 5th while the host's UTC date is still the 4th.
constexpr uint16_t kTokyo = 235;
// What Last_Update must hold after a rates object: the device's local time with zero milliseconds,
// as applySyncRates writes it.
const SystemTime kDeviceNow = SystemTime::civil(2027, 1, 5, 5, 0, 0);
// Midnight of the device's date, which applySyncForecast gives every refreshed forecast.
const SystemTime kDeviceToday = SystemTime::civil(2027, 1, 5);

// A marker for a status that was never set, meaning that the operation was not called.
constexpr TpStatus kUntouched = 0x7EADBEEF;

// The library and its exports.
struct Library {
    // Stays null when dlopen failed, and dlerror then says why.
    void* handle = nullptr;
    TpInitObjTypeFn initObjType = nullptr;
    TpObjectNotifyFn objectNotify = nullptr;
    TpGetObjTypeInfoFn getObjTypeInfo = nullptr;
    TpRegisterActiveSyncFn registerActiveSync = nullptr;

    Library() {
        // RTLD_NOW resolves every symbol at load time, so an unresolved import fails here rather
        // than on its first call. RTLD_LOCAL keeps the library's symbols from resolving other
        // objects' references.
        handle = dlopen(testing::builtProgram("lib/tripora/libTPDevice.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return;
        initObjType = reinterpret_cast<TpInitObjTypeFn>(dlsym(handle, "InitObjType"));
        objectNotify = reinterpret_cast<TpObjectNotifyFn>(dlsym(handle, "ObjectNotify"));
        getObjTypeInfo = reinterpret_cast<TpGetObjTypeInfoFn>(dlsym(handle, "GetObjTypeInfo"));
        registerActiveSync = reinterpret_cast<TpRegisterActiveSyncFn>(dlsym(handle, "RegisterActiveSync"));
    }
    ~Library() {
        if (handle) dlclose(handle);
    }
    // All four exports must resolve; a missing one leaves its pointer null and the test stops.
    bool loaded() const {
        return handle && initObjType && objectNotify && getObjTypeInfo && registerActiveSync;
    }
};

// What a device holds before an object arrives.
enum class Stores {
    Both,           // the program's stores with records
    EmptyCurrency,  // TpCurrency made but empty, TpWeather with records
    EmptyWeather,   // TpWeather made but empty, TpCurrency with records
    NoWeather,      // TpWeather never made
    NoCurrency,     // TpCurrency never made
};

// A device directory with a Today item in the shell's window chain (a real second
// process), as the provider's process sees it.
class Device {
public:
    // TRIPORA_DEVICE points the library's device directory at this temporary directory; overwrite
    // is 1, so each row replaces the value left by the previous row.
    explicit Device(Stores stores) {
        ::setenv("TRIPORA_DEVICE", m_dir.path().c_str(), 1);
        ::setenv("TRIPORA_FAKE_TIME", kFakeUtc, 1);
        // Sets the clock of this device directory to the zone and local time the rows expect;
        // EXPECT_TRUE reports a failure without stopping the row.
        platform::DeviceClock clock(m_dir.path());
        EXPECT_TRUE(clock.setZoneIndex(kTokyo));
        EXPECT_TRUE(clock.setLocalTime(*kDeviceNow.toSeconds()));
        std::string error;
        // The test keeps its own handles on the same files the library opens by path, to build the
        // records and read them afterwards.
        m_store = platform::ObjectStore::open(m_dir.path() / "objectstore.db", &error);
        EXPECT_TRUE(m_store) << error;
        m_hive = platform::RegistryHive::open(m_dir.path() / "registry.db", &error);
        EXPECT_TRUE(m_hive) << error;
        // NoCurrency never makes TpCurrency, and EmptyCurrency makes it without adding records.
        if (stores != Stores::NoCurrency) {
            CurrencyStore currencies(m_store);
            if (stores != Stores::EmptyCurrency) {
                currencies.add({u"EUR", u"Euroland, Euro", 1, true, u""});
                // JPY's 115.28 is checked in several rows to show that a record missing from the
                // rates text keeps its rate.
                currencies.add({u"JPY", u"Japan, Yen", 115.28, false, u""});
                currencies.add({u"USD", u"United States, Dollar", 0.9213, false, u""});
            }
        }
        if (stores != Stores::NoWeather) {
            WeatherStore weather(m_store);
            if (stores != Stores::EmptyWeather) {
                // Two forecast records; feed lines for any other code must add no records.
                for (const char16_t* code : {u"USNY0996", u"JAXX0085"}) {
                    WeatherRecord r;
                    r.setCityCode(code);
                    weather.add(r);
                }
            }
        }
    }
    // Removes the variables so that nothing after this Device reads its deleted directory.
    ~Device() {
        ::unsetenv("TRIPORA_DEVICE");
        ::unsetenv("TRIPORA_FAKE_TIME");
    }

    const std::filesystem::path& path() const { return m_dir.path(); }
    platform::ObjectStore& store() { return *m_store; }

    // Many more currencies, so that the store spans several pages of records.
    void addCurrencies(int count) {
        // false means the store must already exist. For i = 0 the record is Q1000 with rate 1.0,
        // and for i = 399 it is Q1399 with rate 400.0, each with a 200-character name.
        CurrencyStore currencies(m_store, false);
        for (int i = 0; i < count; ++i) {
            const std::string symbol = "Q" + std::to_string(1000 + i);
            currencies.add({std::u16string(symbol.begin(), symbol.end()), std::u16string(200, u'x'), 1.0 + i,
                            false, u""});
        }
    }
    // Lets go of the store and overwrites a page of its records, as a failing disk would.
    std::string damageStore() {
        // The test's handle is dropped before the file is overwritten, and the caller expects an
        // empty string back when the damage was written.
        m_store.reset();
        return testing::damageAPageOfRecords(m_dir.path() / "objectstore.db", 'x');
    }

    // Nullopt when no record has the symbol.
    std::optional<CurrencyRecord> currency(std::u16string_view symbol) {
        CurrencyStore currencies(m_store, false);
        const auto id = currencies.findBySymbol(symbol);
        return id ? currencies.read(id) : std::nullopt;
    }
    std::optional<WeatherRecord> weather(std::u16string_view code) {
        WeatherStore weather(m_store, false);
        return weather.find(code);
    }
    // A temporary WeatherStore, opened without creation, only to count the records.
    uint32_t weatherCount() { return WeatherStore(m_store, false).recordCount(); }

    // "Last_Update" when it holds 16 bytes.
    std::optional<SystemTime> lastUpdate() {
        platform::RegKey key;
        // Larger than the 16 bytes expected, so a longer value still reads and the size check
        // below reports it; size goes in as the capacity and comes back as the value's length.
        uint8_t bytes[32];
        uint32_t type = 0, size = sizeof bytes;
        // Nullopt when the key or the value is missing, which is how a device that was never
        // stamped reads.
        if (m_hive->openKey(RegRoot::LocalMachine, u"Software\\Norvane\\Tripora\\Currency", &key) !=
                RegStatus::Ok ||
            key.queryValue(u"Last_Update", &type, bytes, &size) != RegStatus::Ok)
            return std::nullopt;
        EXPECT_EQ(type, platform::kRegBinary);
        EXPECT_EQ(size, 16u);
        return SystemTime::fromBytes(bytes);
    }

    // Everything the stores and the currency key hold, to see that nothing changed.
    std::string snapshot() {
        // Lists each database's name and record count, then for each record every property id with
        // the size of its value's type and a hash of its bytes. Last_Update enters only as present
        // or absent, so rewriting an existing stamp does not show here.
        std::ostringstream out;
        for (const auto& db : m_store->databases()) {
            platform::Database d;
            d.open(m_store, db.name);
            out << std::string(db.name.begin(), db.name.end()) << " " << d.recordCount() << "\n";
            // seekToIndex(0) starts at the first record, and seekNext returns nothing after the
            // last one, which ends the loop.
            for (auto id = d.seekToIndex(0); id; id = d.seekNext()) {
                platform::Record r;
                d.readCurrent(r);
                for (const auto& p : r.properties()) {
                    out << p.id << "=";
                    std::visit(
                        [&](const auto& v) {
                            // The hash keeps the text short, while a change in a value's bytes
                            // almost surely changes it.
                            out << sizeof(v) << ":" << std::hash<std::string>()(bytesOf(v));
                        },
                        p.value);
                    out << " ";
                }
                out << "\n";
            }
        }
        out << "last update " << lastUpdate().has_value();
        return out.str();
    }

private:
    template <typename T>
    static std::string bytesOf(const T& v) {
        // Text counts two bytes per UTF-16 unit, so u"USD" gives 6 bytes.
        if constexpr (std::is_same_v<T, std::u16string>) {
            return std::string(reinterpret_cast<const char*>(v.data()), v.size() * 2);
        } else if constexpr (std::is_same_v<T, std::vector<uint8_t>>) {
            return std::string(v.begin(), v.end());
        } else {
            // Other alternatives contribute their object representation, sizeof v bytes.
            return std::string(reinterpret_cast<const char*>(&v), sizeof v);
        }
    }

    testing::TempDir m_dir;
    std::shared_ptr<platform::ObjectStore> m_store;
    std::shared_ptr<platform::RegistryHive> m_hive;
};

// The Today item's window below the shell's two "Worker" windows, in its own process.
class TodayItem {
public:
    // The worker process owns the shell's two Worker windows and the Today item's window; m_bus
    // reaches them through the device directory's window bus.
    explicit TodayItem(const std::filesystem::path& device)
        : m_process(device, {"0:Worker", "1:Worker", "2:NorvaneTPToday"}),
          m_bus(platform::WindowBus::forDevice(device)),
          m_device(device) {}
    // Lets go of what the test opened in the device directory, as Reset does in the provider.
    ~TodayItem() { platform::releaseSharedInDirectory(m_device); }
    bool ready() const { return m_process.ready(); }
    int64_t refreshes() {
        // Asks the worker how many kMsgTodayRefresh messages window(3) has received; -1 when the
        // query gets no answer.
        return m_bus->send(m_process.window(3), platform::testworker::kCountOf, kMsgTodayRefresh, 0)
            .value_or(-1);
    }

private:
    platform::testworker::WindowBusWorkerProcess m_process;
    std::shared_ptr<platform::WindowBus> m_bus;
    std::filesystem::path m_device;
};

// The statuses of one object delivered as the sync service delivers it.
struct Statuses {
    // Each status starts as the marker and is overwritten only by the call that produces it.
    TpStatus setup = kUntouched;
    TpStatus setPacket = kUntouched;
    TpStatus reset = kUntouched;
};

// Follows the service's order of calls: InitObjType with a name, then Setup, then SetPacket and
// Reset only when Setup succeeded. It ends with Release and the closing InitObjType with a null
// name.
Statuses deliver(const Library& lib, const uint8_t* packet, uint32_t length) {
    Statuses s;
    TpReplObjHandler* handler = nullptr;
    EXPECT_EQ(lib.initObjType(reinterpret_cast<const uint16_t*>(u"Tripora"), &handler, 0), 1);
    if (!handler) {
        ADD_FAILURE() << "no handler";
        return s;
    }
    // The second field is the read flag, 0 here; the setup describes a write, so Reset sends the
    // Today message.
    TpReplSetup setup{sizeof(TpReplSetup), 0, nullptr, nullptr, 0, 0};
    s.setup = handler->ops->Setup(handler, &setup);
    if (TP_SUCCEEDED(s.setup)) {
        s.setPacket = handler->ops->SetPacket(handler, packet, length);
        s.reset = handler->ops->Reset(handler, &setup);
    }
    // The handler started at 1 and nothing else referenced it, so this release must destroy it.
    EXPECT_EQ(handler->ops->Release(handler), 0u);
    // A marker pointer that is never dereferenced; the closing call must leave it as it is.
    TpReplObjHandler* untouched = reinterpret_cast<TpReplObjHandler*>(0x1234);
    EXPECT_EQ(lib.initObjType(nullptr, &untouched, 0), 1);
    EXPECT_EQ(untouched, reinterpret_cast<TpReplObjHandler*>(0x1234));
    return s;
}

// The encoded packet includes the text's NUL, so packet(3, "USD,7\n") is 4 bytes of type, 6 of
// text and the NUL, 11 bytes in all.
std::vector<uint8_t> packet(uint32_t type, std::string_view text) { return encodeSyncPacket(type, text); }

constexpr char kHeader[] = "Norvane forecast 2027-01-04\n";
// Day 1 named Monday: yesterday on the device's Tuesday.
constexpr char kNewYorkFromMonday[] =
    "USNY0996|MON|*|31|12|TUE|39|28|7|WED|40|30|1|THU|38|29|6|FRI|41|33|18|\n";

std::string feed(std::initializer_list<std::string_view> lines) {
    std::string text = kHeader;
    for (auto l : lines) text += l;
    return text;
}

// strtof rounds the text to the nearest float before widening: 1.25 is exact but 0.921191 is not,
// which the rows use to show that rates are kept as floats.
double asFloat(const char* text) { return static_cast<double>(std::strtof(text, nullptr)); }

TEST(DeviceProvider, AppliesObjectsAsTheSyncServiceDeliversThem) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    const struct Row {
        const char* what;
        Stores stores;
        std::vector<uint8_t> bytes;
        TpStatus setup, setPacket;  // kUntouched: not called
        int todayMessages;
        bool unchanged;  // nothing in the stores or "Last_Update" changes
        std::function<void(Device&)> check;
    } rows[] = {
        {"rates USD,1.25 as type 3: the 32-bit value nearest 1.25, widened, and Last_Update now",
         Stores::Both, packet(3, "USD,1.25\n"), TP_S_OK, TP_S_OK, 1, false,
         [](Device& d) {
             // JPY is not in this packet, so it keeps its rate.
             EXPECT_EQ(d.currency(u"USD")->rate, asFloat("1.25"));
             EXPECT_EQ(d.currency(u"JPY")->rate, 115.28);
             // Compared with kDeviceNow, the device's 5 January time, not the host's 4 January.
             EXPECT_EQ(d.lastUpdate(), kDeviceNow);
         }},
        {"a rate with more digits than a float holds is stored as the float", Stores::Both,
         packet(3, "USD,0.921191\r\nJPY,123.4567\r\n"), TP_S_OK, TP_S_OK, 1, false,
         [](Device& d) {
             EXPECT_EQ(d.currency(u"USD")->rate, asFloat("0.921191"));
             // The stored value is the float's, not the double literal's.
             EXPECT_NE(d.currency(u"USD")->rate, 0.921191);
             EXPECT_EQ(d.currency(u"JPY")->rate, asFloat("123.4567"));
         }},
        {"the same packet as type 4 is refused and changes nothing", Stores::Both, packet(4, "USD,1.25\n"),
         TP_S_OK, TP_RERR_BAD_OBJECT_TYPE, 1, true, nullptr},
        {"a forecast naming yesterday's weekday on day 1 is still dated today", Stores::Both,
         packet(2, feed({kNewYorkFromMonday})), TP_S_OK, TP_S_OK, 1, false,
         [](Device& d) {
             const auto ny = d.weather(u"USNY0996");
             // Day 1 names Monday, yet the record is dated the device's Tuesday.
             EXPECT_EQ(ny->forecastDate(), kDeviceToday);
             // Traced from the line: MON's high is *, so day 0 has no high; FRI (day 4) reads
             // 41|33|18, giving low 33 and condition 18.
             EXPECT_EQ(ny->high(0), kHighNotGiven);
             EXPECT_EQ(ny->low(4), 33);
             EXPECT_EQ(ny->condition(4), 18);
             // The program's own download of the same feed dates it yesterday.
             WeatherStore weather(d.store().shared_from_this(), false);
             // Without FeedDating::AlwaysToday, the program's merge dates the record by day 1's
             // weekday, Monday the 4th.
             applyForecastFeed(weather, feed({kNewYorkFromMonday}), kDeviceToday);
             EXPECT_EQ(d.weather(u"USNY0996")->forecastDate(), SystemTime::civil(2027, 1, 4));
         }},
        {"a forecast line whose code matches no record adds none; the next line is applied", Stores::Both,
         packet(2, feed({"XXXX0001|TUE|1|2|3|WED|1|2|3|THU|1|2|3|FRI|1|2|3|SAT|1|2|3|\n",
                         "JAXX0085|TUE|50|40|3|WED|51|41|4|THU|52|42|5|FRI|53|43|6|SAT|54|44|7|\n"})),
         TP_S_OK, TP_S_OK, 1, false,
         [](Device& d) {
             // The XXXX0001 line matched no record, so the count stays at the two that Device
             // made.
             EXPECT_EQ(d.weatherCount(), 2u);
             EXPECT_FALSE(d.weather(u"XXXX0001"));
             // Day 4 of the JAXX0085 line is SAT|54|44|7, so high(4) is 54.
             EXPECT_EQ(d.weather(u"JAXX0085")->high(4), 54);
             EXPECT_EQ(d.weather(u"JAXX0085")->forecastDate(), kDeviceToday);
         }},
        {"a short forecast line leaves its record undated", Stores::Both,
         packet(2, feed({"USNY0996|TUE|39|28|7|WED|40|30|1|\n",
                         "JAXX0085|TUE|50|40|3|WED|51|41|4|THU|52|42|5|FRI|53|43|6|SAT|54|44|7"})),
         TP_S_OK, TP_S_OK, 1, false,
         [](Device& d) {
             // The line stops after two days, so the record is not written: it has no date, and
             // high(0) keeps its initial 0.
             EXPECT_EQ(d.weather(u"USNY0996")->forecastDate(), SystemTime{});
             EXPECT_EQ(d.weather(u"USNY0996")->high(0), 0);
             // The last line without its line feed ends the walk (and is applied).
             EXPECT_EQ(d.weather(u"JAXX0085")->forecastDate(), kDeviceToday);
         }},
        {"an empty TpCurrency still gets Last_Update", Stores::EmptyCurrency, packet(3, "USD,1.25\n"),
         TP_S_OK, TP_S_OK, 1, false,
         [](Device& d) {
             // No USD record is created in the empty store, yet the stamp is written.
             EXPECT_FALSE(d.currency(u"USD"));
             EXPECT_EQ(d.lastUpdate(), kDeviceNow);
         }},
        {"an empty TpWeather is left alone", Stores::EmptyWeather, packet(2, feed({kNewYorkFromMonday})),
         TP_S_OK, TP_S_OK, 1, true, nullptr},
        {"Setup fails where TpWeather was never made; no Today message", Stores::NoWeather,
         packet(3, "USD,1.25\n"), TP_E_FAIL, kUntouched, 0, true, nullptr},
        {"Setup fails where TpCurrency was never made", Stores::NoCurrency,
         packet(2, feed({kNewYorkFromMonday})), TP_E_FAIL, kUntouched, 0, true, nullptr},
        {"a packet of the type alone (length 4) is refused",
         Stores::Both,
         {3, 0, 0, 0},
         TP_S_OK,
         TP_E_INVALIDARG,
         1,
         true,
         nullptr},
        {"a type cut short is refused", Stores::Both, {3, 0, 0}, TP_S_OK, TP_E_INVALIDARG, 1, true, nullptr},
        {"a text without its NUL inside the length is refused",
         Stores::Both,
         {3, 0, 0, 0, 'U', 'S', 'D', ',', '2'},
         TP_S_OK,
         TP_E_INVALIDARG,
         1,
         true,
         nullptr},
        {"the text ends at its first NUL",
         Stores::Both,
         {3, 0, 0, 0, 'U', 'S', 'D', ',', '2', 0, 'J', 'P', 'Y', ',', '9', 0},
         TP_S_OK,
         TP_S_OK,
         1,
         false,
         [](Device& d) {
             // Only "USD,2", before the first NUL, is applied, even without its line feed; the JPY
             // line after the NUL is never read.
             EXPECT_EQ(d.currency(u"USD")->rate, 2.0);
             EXPECT_EQ(d.currency(u"JPY")->rate, 115.28);
         }},
    };
    // Each row gets a fresh device and Today item, so message counts and snapshots start from the
    // same state.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Device device(row.stores);
        TodayItem today(device.path());
        ASSERT_TRUE(today.ready());
        // Taken before delivery, so the row can tell whether anything in the stores or Last_Update
        // changed.
        const std::string before = device.snapshot();
        const Statuses s = deliver(lib, row.bytes.data(), static_cast<uint32_t>(row.bytes.size()));
        EXPECT_EQ(s.setup, row.setup);
        EXPECT_EQ(s.setPacket, row.setPacket);
        // Reset is called exactly when SetPacket was, and it then always returns TP_S_OK.
        EXPECT_EQ(s.reset, row.setPacket == kUntouched ? kUntouched : TP_S_OK);
        // Reset sends its message synchronously: it has arrived when Reset returned.
        EXPECT_EQ(today.refreshes(), row.todayMessages);
        // Rows that store something must change the snapshot, for example through a rate's hash or
        // Last_Update becoming present.
        if (row.unchanged)
            EXPECT_EQ(device.snapshot(), before);
        else
            EXPECT_NE(device.snapshot(), before);
        if (row.check) row.check(device);
    }
}

TEST(DeviceProvider, AReadPacketIsNeverLookedAtPastItsLength) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    Device device(Stores::Both);
    // The text's NUL lies just past the reported length: refused, although a reader of C
    // strings would find it.
    const auto bytes = packet(3, "USD,7\n");
    const std::string before = device.snapshot();
    // Reporting 10 of the 11 bytes leaves the NUL outside the length, so the packet is refused.
    EXPECT_EQ(deliver(lib, bytes.data(), static_cast<uint32_t>(bytes.size() - 1)).setPacket, TP_E_INVALIDARG);
    // A null zero-length delivery is shorter than the 5-byte minimum and is refused as well.
    EXPECT_EQ(deliver(lib, nullptr, 0).setPacket, TP_E_INVALIDARG);
    EXPECT_EQ(device.snapshot(), before);
    // Only the full 11 bytes store the rate 7.
    EXPECT_EQ(deliver(lib, bytes.data(), static_cast<uint32_t>(bytes.size())).setPacket, TP_S_OK);
    EXPECT_EQ(device.currency(u"USD")->rate, 7.0);
}

TEST(DeviceProvider, TheOtherOperationsAndExportsAnswerAsTheServiceExpects) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    Device device(Stores::Both);
    TodayItem today(device.path());
    ASSERT_TRUE(today.ready());
    const std::string before = device.snapshot();

    TpReplObjHandler* handler = nullptr;
    // Any name and any partner bit give a handler, because the name's content is not checked.
    ASSERT_EQ(lib.initObjType(reinterpret_cast<const uint16_t*>(u"anything at all"), &handler, 7), 1);
    ASSERT_TRUE(handler);
    TpReplObjHandler* second = nullptr;
    ASSERT_EQ(lib.initObjType(reinterpret_cast<const uint16_t*>(u"Tripora"), &second, 0), 1);
    EXPECT_NE(second, handler);  // one new handler per call
    EXPECT_EQ(second->ops->Release(second), 0u);

    // out starts pointing at itself, so clearing it to null is visible.
    void* out = &out;
    // An arbitrary interface id; every id is refused.
    const TpInterfaceId iid{0, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
    EXPECT_EQ(handler->ops->QueryInterface(handler, &iid, &out), TP_E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // The count from create is 1, so two AddRefs give 2 and 3, and one Release brings it back to
    // 2.
    EXPECT_EQ(handler->ops->AddRef(handler), 2u);
    EXPECT_EQ(handler->ops->AddRef(handler), 3u);
    EXPECT_EQ(handler->ops->Release(handler), 2u);

    const uint8_t* data = nullptr;
    uint32_t length = 99;
    // 4096 is the size argument, which the handler ignores; length changes from 99 to the one byte
    // of the zero packet.
    EXPECT_EQ(handler->ops->GetPacket(handler, &data, &length, 4096), TP_RWRN_LAST_PACKET);
    ASSERT_TRUE(data);
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(data[0], 0);
    // Without places for the pointer and the length, the call still returns the last-packet
    // warning.
    EXPECT_EQ(handler->ops->GetPacket(handler, nullptr, nullptr, 0), TP_RWRN_LAST_PACKET);

    TpReplSetup read{sizeof(TpReplSetup), 1, nullptr, nullptr, 0, 0};
    EXPECT_EQ(handler->ops->DeleteObj(handler, &read), TP_S_OK);
    // A read setup (an object sent from here, which never happens) refreshes nothing.
    EXPECT_EQ(handler->ops->Reset(handler, &read), TP_S_OK);
    EXPECT_EQ(today.refreshes(), 0);
    TpReplSetup write{sizeof(TpReplSetup), 0, nullptr, nullptr, 0, 0};
    // The write Reset sends one message, which has arrived by the time Reset returns.
    EXPECT_EQ(handler->ops->Reset(handler, &write), TP_S_OK);
    EXPECT_EQ(today.refreshes(), 1);
    // Two releases undo the remaining two references, and the last one destroys the handler.
    EXPECT_EQ(handler->ops->Release(handler), 1u);
    EXPECT_EQ(handler->ops->Release(handler), 0u);

    EXPECT_EQ(lib.objectNotify(nullptr), 0);
    EXPECT_EQ(lib.getObjTypeInfo(nullptr), 0);
    // None of these operations touched the stores or Last_Update.
    EXPECT_EQ(device.snapshot(), before);

    // Registration: the string with its NUL, 26 bytes.
    EXPECT_EQ(lib.registerActiveSync(), 1);
    // Opened after registration, so it reads what the library wrote to the same file.
    auto hive = platform::RegistryHive::open(device.path() / "registry.db", nullptr);
    platform::RegKey key;
    ASSERT_EQ(
        hive->openKey(RegRoot::LocalMachine, u"Windows CE Services\\Synchronization\\Objects\\Tripora", &key),
        RegStatus::Ok);
    uint8_t value[64];
    uint32_t type = 0, size = sizeof value;
    ASSERT_EQ(key.queryValue(u"Store", &type, value, &size), RegStatus::Ok);
    EXPECT_EQ(type, platform::kRegString);
    // "TPDevice.dll" is 12 UTF-16 units plus the NUL: 13 units of 2 bytes.
    EXPECT_EQ(size, 26u);
    EXPECT_EQ(platform::regString(std::vector<uint8_t>(value, value + size)), u"TPDevice.dll");
}

// A store that fails between Setup and SetPacket keeps nothing, and the provider says
// so: the rates are not stamped as refreshed, and the sender learns that the object was
// not written, so that it offers it again.
TEST(DeviceProvider, AStoreThatFailsTakesNothingAndTheFailureIsReported) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    for (const uint32_t type : {kSyncObjectRates, kSyncObjectForecast}) {
        SCOPED_TRACE(type);
        Device device(Stores::Both);
        // 400 records with 200-character names give the store pages of records for damageStore to
        // overwrite.
        device.addCurrencies(400);
        TpReplObjHandler* handler = nullptr;
        ASSERT_EQ(lib.initObjType(reinterpret_cast<const uint16_t*>(u"Tripora"), &handler, 0), 1);
        TpReplSetup setup{sizeof(TpReplSetup), 0, nullptr, nullptr, 0, 0};
        // Setup runs on the intact store, so the failure falls between Setup and SetPacket.
        ASSERT_EQ(handler->ops->Setup(handler, &setup), TP_S_OK);
        ASSERT_EQ(device.damageStore(), "");
        const auto bytes = packet(type, type == kSyncObjectRates ? "USD,1.25\n" : feed({kNewYorkFromMonday}));
        // Both object types report TP_E_FAIL once the store is damaged.
        EXPECT_EQ(handler->ops->SetPacket(handler, bytes.data(), static_cast<uint32_t>(bytes.size())),
                  TP_E_FAIL);
        // Reset still succeeds after a failed SetPacket.
        EXPECT_EQ(handler->ops->Reset(handler, &setup), TP_S_OK);
        EXPECT_EQ(handler->ops->Release(handler), 0u);
        // Last_Update stays absent because a failed rates merge is not stamped.
        EXPECT_FALSE(device.lastUpdate());
    }
}

TEST(DeviceProvider, WithoutATodayItemNothingIsSentAndNothingFails) {
    Library lib;
    ASSERT_TRUE(lib.loaded()) << dlerror();
    // No TodayItem runs here, yet the rates are still stored and Reset still returns TP_S_OK.
    Device device(Stores::Both);
    const auto bytes = packet(3, "JPY,120\n");
    const Statuses s = deliver(lib, bytes.data(), static_cast<uint32_t>(bytes.size()));
    EXPECT_EQ(s.setPacket, TP_S_OK);
    EXPECT_EQ(s.reset, TP_S_OK);
    EXPECT_EQ(device.currency(u"JPY")->rate, 120.0);
}

}  // namespace
}  // namespace tripora
