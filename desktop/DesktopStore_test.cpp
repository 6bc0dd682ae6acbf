// The desktop store provider driven through its store operations, as the sync manager
// drives it, against a real local HTTP server and a real desktop registry hive.
#include "desktop/DesktopStore.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "desktop/ClassFactory.h"
#include "desktop/GzipTestData.h"
#include "desktop/LinkedDesktopUi.h"
#include "desktop/ProviderMessage.h"
#include "desktop/ProviderSettings.h"
#include "desktop/ProxyPage.h"
#include "desktop/SyncItem.h"
#include "platform/device/DeviceDirectory.h"
#include "platform/registry/Registry.h"
#include "platform/testing/LocalHttpServer.h"
#include "platform/testing/TestSupport.h"
#include "shared/ContentLocation.h"

// The module's exported entry points, declared with C linkage so the factory test can call them
// exactly as the host would.
extern "C" TpStatus DllGetClassObject(const TpInterfaceId* classId, const TpInterfaceId* iid, void** out);
extern "C" TpStatus DllCanUnloadNow();

namespace tripora::desktop {
namespace {

using platform::RegistryHive;
using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;

// The object type name in the form the store operations take: the UTF-16 literal viewed as 16-bit
// units, ending at the literal's own terminating zero.
const uint16_t* const kTripora = reinterpret_cast<const uint16_t*>(u"Tripora");
// The rates body the local server answers with. The due-connection test expects it back byte for
// byte as the second item's packet text, so any edit here changes that expectation too.
constexpr char kRates[] = "USD,1.0842\r\nGBP,0.8571\r\nJPY,163.41\r\n";
// The forecast body. The server gzips it on every request unless m_feedNotGzip is set, and the
// store must hand out the decompressed text unchanged as the first item.
constexpr char kFeed[] =
    "norvane forecast 20261213\n"
    "USNY0996|Sun|45|38|Partly Cloudy|Mon|47|39|Rain|Tue|44|35|Cloudy|Wed|41|30|Sunny|Thu|40|31|Snow\n";

// The sync manager's notify object: QueryDevice code 3 opens the partnership key.
struct TestNotify {
    // base is the first member, so the notify pointer given to Initialize is this object's own
    // address; from() depends on that when it casts back.
    TpReplNotify base{&kOps};
    // The partnership key of the single test device. queryDevice and the registry helpers below
    // open this same path, so values seeded by writeLastUpdate are the ones the store reads.
    std::u16string partnerPath = std::u16string(platform::sync::kPartnerProfilesKey) + u"\\Default\\DEV-1";
    // Cleared to make queryDevice fail, as when no device is connected. With no device,
    // ActivateDialog answers cancelled.
    bool hasDevice = true;

    // Valid only for pointers to a TestNotify's base, because base sits at offset zero.
    static TestNotify* from(TpReplNotify* n) { return reinterpret_cast<TestNotify*>(n); }
    static TpStatus queryInterface(TpReplNotify*, const TpInterfaceId*, void** out) {
        *out = nullptr;
        return TP_E_NOINTERFACE;
    }
    // Fixed counts: the notify object lives inside the fixture, so reference counting never has
    // anything to free.
    static uint32_t addRef(TpReplNotify*) { return 1; }
    static uint32_t release(TpReplNotify*) { return 1; }
    static TpStatus setStatusText(TpReplNotify*, const uint16_t*) { return TP_S_OK; }
    static uintptr_t getWindow(TpReplNotify*, uint32_t) { return 0; }
    static TpStatus onItemNotify(TpReplNotify*, uint32_t, const uint16_t*, const uint16_t*, TpReplObject*,
                                 uint32_t) {
        return TP_S_OK;
    }
    // Answers only the device-key query, and only while hasDevice is set. Every other code fails.
    static TpStatus queryDevice(TpReplNotify* self, uint32_t code, void* out) {
        TestNotify* n = from(self);
        if (code != TP_QUERY_DEVICE_KEY || !n->hasDevice) return TP_E_FAIL;
        auto hive = RegistryHive::desktop();
        // If the desktop hive cannot be opened, the query fails just as it does for a missing
        // device.
        if (!hive) return TP_E_FAIL;
        // `out` must point to the caller's RegKey. createKey opens the key or creates it, so the
        // key exists afterwards even if the store never writes to it.
        return hive->createKey(RegRoot::LocalMachine, n->partnerPath, static_cast<RegKey*>(out)) ==
                       RegStatus::Ok
                   ? TP_S_OK
                   : TP_E_FAIL;
    }
    // The entries must follow the slot order of TpReplNotifyOps, because the store calls through
    // this table by position.
    static constexpr TpReplNotifyOps kOps{&queryInterface, &addRef,       &release,    &setStatusText,
                                          &getWindow,      &onItemNotify, &queryDevice};
};

// The settings key of the test's device, created.
RegKey settingsKey(const TestNotify& notify) {
    // The keys are created rather than opened, so the helpers work before any connection has made
    // the device key.
    RegKey device, settings;
    EXPECT_EQ(RegistryHive::desktop()->createKey(RegRoot::LocalMachine, notify.partnerPath, &device),
              RegStatus::Ok);
    // The test reads and writes UpdatePeriod and LastUpdate in this settings subkey of the device
    // key.
    EXPECT_EQ(device.createSubkey(kSettingsSubkey, &settings), RegStatus::Ok);
    return settings;
}

// The raw bytes of LastUpdate, or an empty vector when the value is absent. The 64-byte buffer
// easily holds the 16-byte time the store saves.
std::vector<uint8_t> lastUpdateBytes(const TestNotify& notify) {
    RegKey settings = settingsKey(notify);
    uint8_t data[64];
    uint32_t size = sizeof data, type = 0;
    // Any query failure, including a value not yet written, gives an empty vector, so tests can
    // compare the before and after states directly.
    if (settings.queryValue(u"LastUpdate", &type, data, &size) != RegStatus::Ok) return {};
    return std::vector<uint8_t>(data, data + size);
}

// Seeds the state the folder check reads: the previous update time and the period in force. A time
// three days back with kUpdateEvery24Hours makes the next connection due; a time one hour back
// keeps it within the period.
void writeLastUpdate(const TestNotify& notify, const SystemTime& time, uint32_t period) {
    RegKey settings = settingsKey(notify);
    // toBytes gives the same byte layout the store saves, so lastUpdateBytes output can be
    // compared with it directly.
    const auto bytes = time.toBytes();
    ASSERT_EQ(settings.setBinary(u"LastUpdate", std::vector<uint8_t>(bytes.begin(), bytes.end())),
              RegStatus::Ok);
    ASSERT_EQ(settings.setDword(u"UpdatePeriod", period), RegStatus::Ok);
}

class DesktopStoreTest : public ::testing::Test {
protected:
    // The desktop directory and the content base variable are set before any store exists, so the
    // downloader's requests reach this local server.
    void SetUp() override {
        platform::setDesktopDirectory(m_desktop.path());
        // The rates route answers with m_ratesStatus and no body whenever that status is not 200.
        // Cases use this to simulate a missing file or a refused one.
        m_server.server().Get("/content/tripora/currencies/currency.dat",
                              [this](const httplib::Request&, httplib::Response& res) {
                                  if (m_ratesStatus != 200) {
                                      res.status = m_ratesStatus;
                                      return;
                                  }
                                  res.set_content(m_rates, "text/plain");
                              });
        // The forecast route serves m_feed gzipped, or as raw text when m_feedNotGzip is set,
        // which makes the store's decompression fail.
        m_server.server().Get("/content/tripora/weather/norvane.fcs.gz", [this](const httplib::Request&,
                                                                                httplib::Response& res) {
            res.set_content(m_feedNotGzip ? m_feed : testdata::gzipped(m_feed), "application/gzip");
        });
        m_server.start();
        // The server is started first, and only then is its base address published to the store
        // through the environment.
        setenv(kContentBaseVariable, m_server.base().c_str(), 1);
        // Provider messages are collected so tests can check their text. The previous hook is kept
        // so TearDown can restore it.
        m_previousHook =
            setProviderMessageHook([this](const std::string& text) { m_messages.push_back(text); });
    }
    // Undoes SetUp: restores the message hook, removes the content base, and releases shared state
    // held in the temporary desktop directory.
    void TearDown() override {
        setProviderMessageHook(m_previousHook);
        unsetenv(kContentBaseVariable);
        platform::releaseSharedInDirectory(m_desktop.path());
    }

    // A store as the class factory makes it, initialised with the test's notify object.
    TpReplStore* newStore(bool initialize = true) {
        // Allocated with new and owned by its reference count. Each test's final Release down to 0
        // is what frees it.
        auto* store = new DesktopStore();
        TpReplStore* s = store->store();
        void* out = nullptr;
        // Mirrors the class factory: QueryInterface raises the count from 0 to 1, so a single
        // Release later brings it back to 0.
        EXPECT_EQ(s->ops->QueryInterface(s, &platform::sync::kIidReplStore, &out), TP_S_OK);
        // Initialize hands over the notify object. The store-info test passes false to see
        // GetStoreInfo before this step.
        if (initialize) EXPECT_EQ(s->ops->Initialize(s, &m_notify.base, 0), TP_S_OK);
        return s;
    }

    // Counts requests for a single path, because requestCount covers both routes.
    size_t requestsFor(const std::string& path) const {
        size_t n = 0;
        for (const auto& r : m_server.requests()) n += r.path == path ? 1 : 0;
        return n;
    }

    testing::TempDir m_desktop;
    testing::LocalHttpServer m_server;
    TestNotify m_notify;
    // Tests change these per case before a connection. The server's handlers read them at request
    // time, not at registration.
    std::string m_rates = kRates;
    std::string m_feed = kFeed;
    int m_ratesStatus = 200;
    bool m_feedNotGzip = false;
    std::vector<std::string> m_messages;
    ProviderMessageHook m_previousHook;
};

// What a connection saw: the folder check, the items listed and their packets.
struct Connection {
    // -1 until IsFolderChanged writes it, so a value left at -1 shows the check never answered.
    int32_t changed = -1;
    std::vector<uint32_t> itemTypes;
    std::vector<std::vector<uint8_t>> packets;
    // The GetPacket result for each item. TP_RWRN_LAST_PACKET means the whole text came in that
    // one call.
    std::vector<TpStatus> packetResults;
};

// One connection as the sync manager makes it: begin, folder check, items, a packet per
// item (each after Setup, followed by Reset), then the given statuses before release.
Connection runConnection(TpReplStore* s, const std::vector<uint32_t>& beforeRelease = {TP_RSC_RELEASE}) {
    Connection c;
    // Begin-sync (status 1) starts the connection. The write-failure case shows that it also
    // clears a failed write reported earlier.
    EXPECT_EQ(s->ops->ReportStatus(s, nullptr, nullptr, TP_RSC_BEGIN_SYNC, 0), TP_S_OK);
    TpReplObject* folder = nullptr;
    TpUnknown* unknown = nullptr;
    // GetFolderInfo yields the folder handle and the object handler. The handler arrives as
    // TpUnknown and is used through the TpReplObjHandler table.
    EXPECT_EQ(s->ops->GetFolderInfo(s, kTripora, &folder, &unknown), TP_S_OK);
    auto* handler = reinterpret_cast<TpReplObjHandler*>(unknown);
    // The folder check is where a due download happens. Items are only enumerated when it reports
    // a change.
    EXPECT_EQ(s->ops->IsFolderChanged(s, folder, &c.changed), TP_S_OK);
    std::vector<TpReplObject*> items;
    if (c.changed) {
        TpReplObject* item = nullptr;
        int32_t exists = 0;
        EXPECT_EQ(s->ops->FindFirstItem(s, folder, &item, &exists), TP_S_OK);
        // FindNextItem sets exists to 0 after the last item, so with both texts downloaded the
        // loop collects two items.
        while (exists) {
            items.push_back(item);
            EXPECT_EQ(s->ops->FindNextItem(s, folder, &item, &exists), TP_S_OK);
        }
        // The enumeration is closed before any packet is pulled, as the sync manager does.
        s->ops->FindItemClose(s, folder);
    }
    for (TpReplObject* item : items) {
        c.itemTypes.push_back(asItem(item)->objectType);
        // Setup binds the handler to this one item before GetPacket, and Reset undoes that
        // afterwards.
        TpReplSetup setup{sizeof(TpReplSetup), 1, item, s, 0, TP_S_OK};
        EXPECT_EQ(handler->ops->Setup(handler, &setup), TP_S_OK);
        const uint8_t* packet = nullptr;
        uint32_t length = 0;
        // Exactly one GetPacket call is made per item. A text split over several packets would
        // therefore show up as a shorter packet and a different result.
        c.packetResults.push_back(handler->ops->GetPacket(handler, &packet, &length, 0));
        c.packets.emplace_back(packet, packet + length);
        EXPECT_EQ(handler->ops->Reset(handler, &setup), TP_S_OK);
        // Each item is freed once its packet is taken. The folder is freed only after the closing
        // statuses, which are reported against it.
        s->ops->FreeObject(s, item);
    }
    // The default is release (6) alone. A test passes {} to report release itself later, or passes
    // 16 before 6 to mark a failed write.
    for (uint32_t status : beforeRelease) s->ops->ReportStatus(s, folder, nullptr, status, 0);
    s->ops->FreeObject(s, folder);
    return c;
}

TEST_F(DesktopStoreTest, StoreInfoGivesTheIdOnlyAfterInitialize) {
    struct Case {
        const char* what;
        bool initialize;
        uint32_t recordSize;
        TpStatus result;
        uint32_t idLength;
        uint32_t idBuffer = 8;  // the room the host gives the id
        bool idWritten = false;
    };
    // The last case gives a record one byte under the minimum size. It is refused, and neither the
    // length nor the id bytes are touched.
    const Case cases[] = {
        {"before Initialize: names, no id", false, sizeof(TpStoreInfo), TP_S_OK, 0},
        {"after Initialize: the 4-byte id 1111", true, sizeof(TpStoreInfo), TP_S_OK, 4, 8, true},
        {"an id buffer too small for it is left alone", true, sizeof(TpStoreInfo), TP_S_OK, 4, 3, false},
        {"a record shorter than 480 bytes is refused", true, TP_STORE_INFO_MIN_SIZE - 1, TP_E_INVALIDARG, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpReplStore* s = newStore(c.initialize);
        // Pre-filled with 0xEE so that every byte the store writes, and every byte it leaves
        // alone, can be seen.
        uint8_t id[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        TpStoreInfo info{};
        info.size = c.recordSize;
        info.storeId = id;
        info.maxStoreIdLength = c.idBuffer;
        EXPECT_EQ(s->ops->GetStoreInfo(s, &info), c.result);
        // The small-buffer case still reports length 4 while leaving all eight bytes unchanged.
        EXPECT_EQ(info.storeIdLength, c.idLength);
        if (c.result == TP_S_OK) {
            EXPECT_EQ(info.flags, TP_STORE_SINGLE_THREADED);
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.progId)),
                      u"TPDesktop.ActiveSyncEg");
            EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(info.description)),
                      u"Tripora Provider");
        }
        const std::vector<uint8_t> expected =
            c.idWritten ? std::vector<uint8_t>{0x57, 0x04, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE}  // 1111 = 0x457
                        : std::vector<uint8_t>(8, 0xEE);
        EXPECT_EQ(std::vector<uint8_t>(id, id + 8), expected);
        // A store made by newStore holds exactly one reference, so this Release frees it.
        EXPECT_EQ(s->ops->Release(s), 0u);
    }
}

TEST_F(DesktopStoreTest, AConnectionWithinThePeriodListsNothingAndFetchesNothing) {
    // One hour into a 24-hour period, so the connection is not due.
    writeLastUpdate(m_notify, pcLocalNow().addSeconds(-3600), kUpdateEvery24Hours);
    const std::vector<uint8_t> before = lastUpdateBytes(m_notify);
    TpReplStore* s = newStore();
    const Connection c = runConnection(s);
    EXPECT_EQ(c.changed, 0);
    TpReplObject* folder = nullptr;
    // The handler out-pointer is null here; GetFolderInfo is expected to return just the folder.
    s->ops->GetFolderInfo(s, kTripora, &folder, nullptr);
    TpReplObject* item = nullptr;
    // Starts at 7 so that a store which never writes exists would be caught.
    int32_t exists = 7;
    EXPECT_EQ(s->ops->FindFirstItem(s, folder, &item, &exists), TP_S_OK);
    EXPECT_EQ(exists, 0);
    s->ops->FreeObject(s, folder);
    EXPECT_EQ(s->ops->Release(s), 0u);
    // No requests at all shows the folder check decided from the registry alone.
    EXPECT_EQ(m_server.requestCount(), 0u);
    // A connection that downloaded nothing leaves LastUpdate unchanged at release.
    EXPECT_EQ(lastUpdateBytes(m_notify), before);
}

TEST_F(DesktopStoreTest, ADueConnectionHandsOutTheForecastThenTheRatesAndSavesTheTime) {
    // No LastUpdate is seeded, so the connection is due. The saved time must fall between this
    // moment and the reading taken after release.
    const SystemTime before = pcLocalNow();
    TpReplStore* s = newStore();
    // No statuses are reported here, so the folder check after hand-out can be tested before
    // release.
    const Connection c = runConnection(s, {});
    EXPECT_EQ(c.changed, 1);
    ASSERT_EQ(c.itemTypes, (std::vector<uint32_t>{2, 3}));
    const std::string texts[] = {kFeed, kRates};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(c.packetResults[i], TP_RWRN_LAST_PACKET);
        const std::vector<uint8_t>& p = c.packets[i];
        // Packet layout: a 4-byte little-endian item type, the text, then a terminating zero. The
        // rates text is 36 bytes, giving a 41-byte packet.
        ASSERT_EQ(p.size(), 4 + texts[i].size() + 1);
        EXPECT_EQ(std::vector<uint8_t>(p.begin(), p.begin() + 4),
                  (std::vector<uint8_t>{c.itemTypes[i], 0, 0, 0}));
        EXPECT_EQ(std::string(p.begin() + 4, p.end() - 1), texts[i]);
        EXPECT_EQ(p.back(), 0);
    }
    // Both handed out: the next folder check answers at once, with no further fetch.
    const size_t fetched = m_server.requestCount();
    // One request per file: rates first, then the forecast.
    EXPECT_EQ(fetched, 2u);
    int32_t changed = 7;
    // With both items marked as sent, the check answers 0 at once and does not download again.
    EXPECT_EQ(s->ops->IsFolderChanged(s, nullptr, &changed), TP_S_OK);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(m_server.requestCount(), fetched);

    s->ops->ReportStatus(s, nullptr, nullptr, TP_RSC_RELEASE, 0);
    EXPECT_EQ(s->ops->Release(s), 0u);
    const std::vector<uint8_t> saved = lastUpdateBytes(m_notify);
    // LastUpdate is the 16-byte SystemTime the store writes at release.
    ASSERT_EQ(saved.size(), 16u);
    const SystemTime savedTime = SystemTime::fromBytes(saved.data());
    const SystemTime after = pcLocalNow();
    EXPECT_LE(*before.toSeconds(), *savedTime.toSeconds());
    EXPECT_LE(*savedTime.toSeconds(), *after.toSeconds());
}

TEST_F(DesktopStoreTest, FailedDownloadsSendNothing) {
    struct Case {
        const char* what;
        int ratesStatus;
        bool feedNotGzip;
        size_t forecastRequests;  // how often the forecast was asked for
    };
    // Rates are fetched first, and a failure there stops before the forecast. A forecast that is
    // not gzip is fetched once, but nothing is listed.
    const Case cases[] = {
        {"rates missing: the forecast is not fetched", 404, false, 0},
        {"rates refused by the server: the forecast is not fetched", 500, false, 0},
        {"a forecast that is not gzip: nothing is sent", 200, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_ratesStatus = c.ratesStatus;
        m_feedNotGzip = c.feedNotGzip;
        // Each case is due: the attempt before it saved its own time.
        writeLastUpdate(m_notify, pcLocalNow().addDays(-3), kUpdateEvery24Hours);
        // Taken before the case, because requests accumulate on the shared server across the
        // cases.
        const size_t before = requestsFor("/content/tripora/weather/norvane.fcs.gz");
        TpReplStore* s = newStore();
        const Connection conn = runConnection(s);
        // Nothing downloaded means the check reports no change, so no items and no packets.
        EXPECT_EQ(conn.changed, 0);
        EXPECT_TRUE(conn.packets.empty());
        EXPECT_EQ(requestsFor("/content/tripora/weather/norvane.fcs.gz") - before, c.forecastRequests);
        EXPECT_EQ(s->ops->Release(s), 0u);
    }
}

TEST_F(DesktopStoreTest, LastUpdateIsKeptWhenTheDeviceFailedAWrite) {
    const SystemTime old = pcLocalNow().addDays(-3);
    struct Case {
        const char* what;
        std::vector<uint32_t> statuses;
        bool saved;
    };
    const Case cases[] = {
        {"6 alone saves the new time", {TP_RSC_RELEASE}, true},
        {"16 then 6 keeps the old time", {TP_RSC_WRITE_OBJ_FAILED, TP_RSC_RELEASE}, false},
        {"16, a new synchronisation (1), then 6 saves",
         {TP_RSC_WRITE_OBJ_FAILED, TP_RSC_BEGIN_SYNC, TP_RSC_RELEASE},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case reseeds a time three days back, so it is due and lists both items whatever
        // the previous case saved.
        writeLastUpdate(m_notify, old, kUpdateEvery24Hours);
        const auto oldBytes = old.toBytes();
        TpReplStore* s = newStore();
        const Connection conn = runConnection(s, c.statuses);
        EXPECT_EQ(conn.itemTypes.size(), 2u);
        EXPECT_EQ(s->ops->Release(s), 0u);
        const std::vector<uint8_t> now = lastUpdateBytes(m_notify);
        // Saved means the bytes now differ from the seeded old time.
        EXPECT_EQ(now == std::vector<uint8_t>(oldBytes.begin(), oldBytes.end()), !c.saved);
    }
    // After the failed write the next connection offers the content again.
    writeLastUpdate(m_notify, old, kUpdateEvery24Hours);
    TpReplStore* s = newStore();
    // A failed write (16) before release keeps the old time, so the following store finds the
    // content due again.
    runConnection(s, {TP_RSC_WRITE_OBJ_FAILED, TP_RSC_RELEASE});
    s->ops->Release(s);
    TpReplStore* next = newStore();
    EXPECT_EQ(runConnection(next).itemTypes, (std::vector<uint32_t>{2, 3}));
    next->ops->Release(next);
}

TEST_F(DesktopStoreTest, AForecastLongerThanThePacketBufferIsSentWhole) {
    // Builds a feed of over 100000 bytes by appending lines tagged with the current size, far more
    // than one packet buffer would hold.
    std::string feed = "norvane forecast 20261213\n";
    while (feed.size() < 100000)
        feed += "XXXX" + std::to_string(feed.size()) +
                "|Sun|45|38|Cloudy|Mon|47|39|Rain|Tue|44|35|Cloudy|Wed|41|30|Sunny|Thu|40|31|Snow\n";
    m_feed = feed;
    TpReplStore* s = newStore();
    const Connection c = runConnection(s);
    ASSERT_EQ(c.packets.size(), 2u);
    // Still a single packet per item, holding the whole text plus the 4-byte type and the
    // terminating zero.
    EXPECT_EQ(c.packets[0].size(), 4 + feed.size() + 1);
    EXPECT_EQ(std::string(c.packets[0].begin() + 4, c.packets[0].end() - 1), feed);
    EXPECT_EQ(c.packets[0].back(), 0);
    s->ops->Release(s);
}

TEST_F(DesktopStoreTest, ObjectChecksAndComparisons) {
    TpReplStore* s = newStore();
    // Serialises a SyncItem (type, a zero word, and a two-word created time) and restores it
    // through BytesToObject, as the host does from stored bytes.
    auto makeItem = [&](uint32_t type, uint32_t low, uint32_t high) {
        SyncItem item{type, 0, {low, high}};
        return s->ops->BytesToObject(s, reinterpret_cast<const uint8_t*>(&item), sizeof item);
    };
    // IsValidObject judges a folder by its first word: 1 is accepted and 0 is refused.
    SyncFolder ours{1, 0, 1, 0};
    SyncFolder other{0, 0, 1, 0};
    TpReplObject* forecast = makeItem(2, 5, 1);
    TpReplObject* rates = makeItem(3, 5, 1);
    TpReplObject* unknown = makeItem(4, 5, 1);
    // Differs from forecast only in the created time's low word, 6 against 5.
    TpReplObject* later = makeItem(2, 6, 1);

    struct Valid {
        const char* what;
        TpReplObject* folder;
        TpReplObject* item;
        TpStatus result;
    };
    const Valid valid[] = {
        {"a folder whose first word is 1", reinterpret_cast<TpReplObject*>(&ours), nullptr, TP_S_OK},
        {"a folder whose first word is 0", reinterpret_cast<TpReplObject*>(&other), nullptr,
         TP_RERR_BAD_OBJECT},
        {"a forecast item", nullptr, forecast, TP_S_OK},
        {"a rates item", nullptr, rates, TP_S_OK},
        {"an item of type 4", nullptr, unknown, TP_RERR_BAD_OBJECT},
        {"neither", nullptr, nullptr, TP_S_OK},
    };
    for (const Valid& v : valid) {
        SCOPED_TRACE(v.what);
        EXPECT_EQ(s->ops->IsValidObject(s, v.folder, v.item, 0), v.result);
    }

    // CompareItem orders items by created time only. Forecast (5) against later (6) gives -1,
    // while forecast against rates gives 0 despite their different types.
    EXPECT_EQ(s->ops->CompareItem(s, forecast, later), -1);
    EXPECT_EQ(s->ops->CompareItem(s, later, forecast), 1);
    EXPECT_EQ(s->ops->CompareItem(s, forecast, rates), 0);
    // IsItemChanged is nonzero exactly when the created times differ.
    EXPECT_NE(s->ops->IsItemChanged(s, nullptr, forecast, later), 0);
    EXPECT_EQ(s->ops->IsItemChanged(s, nullptr, forecast, rates), 0);

    struct Ids {
        std::vector<uint8_t> a, b;
        int32_t result;
    };
    // Store ids compare byte by byte first, then by length. {1,2,3} against {1,9,0} is -1 at the
    // second byte, and a prefix sorts before the longer id.
    const Ids ids[] = {
        {{1, 2, 3}, {1, 2, 3, 4}, -1}, {{1, 2, 3, 4}, {1, 2, 3}, 1}, {{0x57, 4, 0, 0}, {0x57, 4, 0, 0}, 0},
        {{1, 2, 3}, {1, 9, 0}, -1},    {{1, 9, 0}, {1, 2, 3}, 1},
    };
    for (const Ids& i : ids)
        EXPECT_EQ(
            s->ops->CompareStoreIDs(s, i.a.data(), uint32_t(i.a.size()), i.b.data(), uint32_t(i.b.size())),
            i.result);

    // A handle restored from fewer than 16 bytes takes those and leaves the rest zero.
    const uint8_t shortBytes[4] = {3, 0, 0, 0};
    // The four given bytes fill only the type. The created time stays zero.
    TpReplObject* restored = s->ops->BytesToObject(s, shortBytes, sizeof shortBytes);
    EXPECT_EQ(asItem(restored)->objectType, 3u);
    EXPECT_EQ(asItem(restored)->createdTime.low, 0u);
    s->ops->FreeObject(s, restored);

    uint8_t bytes[16];
    // With a null buffer, ObjectToBytes just returns the 16 bytes it needs.
    EXPECT_EQ(s->ops->ObjectToBytes(s, later, nullptr), 16u);
    EXPECT_EQ(s->ops->ObjectToBytes(s, later, bytes), 16u);
    EXPECT_EQ(std::memcmp(bytes, later, 16), 0);
    // CopyObject copies all 16 bytes over the destination and returns 1.
    EXPECT_EQ(s->ops->CopyObject(s, later, rates), 1);
    EXPECT_EQ(std::memcmp(rates, later, 16), 0);

    // Conflicts: equal times are the same object, shown to the user; different ones are named.
    TpConflictInfo conflict{};
    conflict.size = sizeof conflict;
    conflict.localItem = forecast;
    conflict.remoteItem = unknown;
    // forecast and unknown share created time 5/1, so they count as the same object and one
    // message is shown.
    EXPECT_EQ(s->ops->GetConflictInfo(s, &conflict), TP_RERR_SAME_OBJECTS);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Objects are the same"}));
    conflict.remoteItem = later;
    EXPECT_EQ(s->ops->GetConflictInfo(s, &conflict), TP_S_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(conflict.remoteDescription)), u"Unknown Note");
    EXPECT_EQ(m_messages.size(), 1u);

    // The user-interface record: only the exact size is filled.
    TpObjUiData ui{};
    ui.size = TP_OBJ_UI_DATA_SIZE - 4;
    EXPECT_EQ(s->ops->GetObjTypeUIData(s, nullptr, &ui), TP_E_INVALIDARG);
    EXPECT_EQ(m_messages.back(), "GetObjTypeUIData returns E_INVALIDARG");
    ui.size = TP_OBJ_UI_DATA_SIZE;
    EXPECT_EQ(s->ops->GetObjTypeUIData(s, nullptr, &ui), TP_S_OK);
    ASSERT_NE(ui.largeIcon, nullptr);
    ASSERT_NE(ui.smallIcon, nullptr);
    EXPECT_EQ(ui.largeIcon->width, 32u);
    EXPECT_EQ(ui.smallIcon->height, 16u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(ui.syncText)), u"\\ActiveSynNotes.dat");
    // Removing duplicates and any dialog code other than 0 are not implemented.
    EXPECT_EQ(s->ops->RemoveDuplicates(s, kTripora, 0), TP_E_NOTIMPL);
    EXPECT_EQ(s->ops->ActivateDialog(s, 1, 0, nullptr, nullptr), TP_E_NOTIMPL);
    // Without a device key, the options dialog (code 0) answers cancelled before it would show.
    m_notify.hasDevice = false;
    EXPECT_EQ(s->ops->ActivateDialog(s, 0, 0, nullptr, nullptr), TP_RERR_CANCELLED);

    // Only the restored items are freed; the two folders are stack records.
    for (TpReplObject* o : {forecast, rates, unknown, later}) s->ops->FreeObject(s, o);
    EXPECT_EQ(s->ops->Release(s), 0u);
}

TEST_F(DesktopStoreTest, TheOptionsDialogSavesOnOkOnly) {
    int argc = 1;
    char name[] = "desktop_store_test";
    char* argv[] = {name, nullptr};
    // The modal options dialog needs a QApplication for the duration of the test.
    QApplication app(argc, argv);
    // The dialog of this process's own copy of the interface, so that the cast below finds
    // it; the module's copy would be a class of the same name but of another library.
    installDesktopUi(&linkedDesktopUi());
    // Reinstalls the module's own interface when the test leaves, even after a failed assertion.
    struct UseTheModuleAgain {
        ~UseTheModuleAgain() { installDesktopUi(nullptr); }
    } restore;
    struct Case {
        const char* what;
        bool ok;
        TpStatus result;
        std::optional<uint32_t> storedPeriod;
    };
    // The Cancel case runs first, so finding no UpdatePeriod is not masked by the value the OK
    // case stores.
    const Case cases[] = {
        {"Cancel saves nothing", false, TP_RERR_CANCELLED, std::nullopt},
        {"OK with \"0\" hours stores period 3", true, TP_S_OK, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TpReplStore* s = newStore();
        bool shown = false;
        // The dialog runs modally; once it shows, choose "0" and press the case's
        // button.
        QTimer::singleShot(0, [&] {
            auto* page = qobject_cast<CProxyPage*>(QApplication::activeModalWidget());
            // When no modal widget is active yet, nothing is clicked and shown stays false, which
            // the test then reports.
            if (page == nullptr) return;
            shown = true;
            page->periodList()->setCurrentIndex(3);
            (c.ok ? page->okButton() : page->cancelButton())->click();
        });
        // ActivateDialog blocks in the modal loop until the timer's click closes the dialog.
        EXPECT_EQ(s->ops->ActivateDialog(s, 0, 0, nullptr, nullptr), c.result);
        EXPECT_TRUE(shown);
        RegKey settings = settingsKey(m_notify);
        uint8_t data[4];
        uint32_t size = sizeof data, type = 0;
        // Reads UpdatePeriod straight from the device's settings key. An absent value stands for
        // nothing saved.
        const bool stored = settings.queryValue(u"UpdatePeriod", &type, data, &size) == RegStatus::Ok;
        EXPECT_EQ(stored ? std::optional<uint32_t>(platform::regDword({data, data + 4})) : std::nullopt,
                  c.storedPeriod);
        s->ops->Release(s);
    }
}

TEST_F(DesktopStoreTest, TheFactoryAndTheUnloadCount) {
    void* out = nullptr;
    // A class id that is not the provider's, so the factory must be refused and a message shown.
    const TpInterfaceId notOurs{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    EXPECT_EQ(DllGetClassObject(&notOurs, &platform::sync::kIidClassFactory, &out),
              TP_CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(m_messages, (std::vector<std::string>{"Not our clsid"}));

    ASSERT_EQ(DllGetClassObject(&kProviderClassId, &platform::sync::kIidClassFactory, &out), TP_S_OK);
    auto* factory = static_cast<TpClassFactory*>(out);
    // 0 here with no store alive and no lock; the factory itself does not keep the module loaded.
    EXPECT_EQ(DllCanUnloadNow(), 0);
    TpUnknown outer{};
    void* store = nullptr;
    // Aggregation is refused when an outer object is given.
    EXPECT_EQ(factory->ops->CreateInstance(factory, &outer, &platform::sync::kIidReplStore, &store),
              TP_CLASS_E_NOAGGREGATION);
    // The factory only hands out the store interface, so asking it for another one fails.
    EXPECT_EQ(factory->ops->CreateInstance(factory, nullptr, &platform::sync::kIidClassFactory, &store),
              TP_E_NOINTERFACE);
    // Every store made by the earlier tests has been released, so none is counted alive.
    EXPECT_EQ(DesktopStore::liveStores(), 0u);
    ASSERT_EQ(factory->ops->CreateInstance(factory, nullptr, &platform::sync::kIidReplStore, &store),
              TP_S_OK);
    EXPECT_EQ(DllCanUnloadNow(), 1);  // a store is alive
    auto* s = static_cast<TpReplStore*>(store);
    EXPECT_EQ(s->ops->AddRef(s), 2u);
    EXPECT_EQ(s->ops->Release(s), 1u);
    EXPECT_EQ(s->ops->Release(s), 0u);
    EXPECT_EQ(DllCanUnloadNow(), 0);
    // A lock keeps the module loaded while no store exists, until it is unlocked again.
    EXPECT_EQ(factory->ops->LockServer(factory, 1), TP_S_OK);
    EXPECT_EQ(DllCanUnloadNow(), 1);  // locked
    EXPECT_EQ(factory->ops->LockServer(factory, 0), TP_S_OK);
    EXPECT_EQ(DllCanUnloadNow(), 0);
    // Releases the reference DllGetClassObject handed out, bringing the factory's count to 0.
    EXPECT_EQ(factory->ops->Release(factory), 0u);
}

}  // namespace
}  // namespace tripora::desktop
