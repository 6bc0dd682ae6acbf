#include "app/core/CTriporaDoc.h"

#include <algorithm>
#include <cstdio>

#include "app/cities/CityStore.h"
#include "app/converters/CurrencySeed.h"
#include "shared/SettingsKey.h"
#include "app/packing/PackingSeed.h"
#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"
#include "shared/CurrencyStore.h"
#include "shared/WeatherStore.h"

namespace tripora {

namespace {

constexpr int32_t kMajor = 4, kMinor = 0, kBug = 1, kBuild = 0;
constexpr char16_t kLetter[] = u" \t";

void deleteDatabase(const std::shared_ptr<platform::ObjectStore>& store, std::u16string_view name) {
    platform::Database db;
    if (store && db.open(store, name)) db.deleteDatabase();
}

void deleteKey(std::u16string_view path) {
    if (auto hive = platform::RegistryHive::device()) hive->deleteKey(platform::RegRoot::LocalMachine, path);
}

void writeVersionValues(const SettingsKey& app) {
    app.writeNumber(u"Version\\Major", kMajor);
    app.writeNumber(u"Version\\Minor", kMinor);
    app.writeNumber(u"Version\\Bug", kBug);
    app.writeNumber(u"Version\\Build", kBuild);
    app.writeText(u"Version\\Letter", kLetter);
}

}  // namespace

bool CTriporaDoc::onNewDocument() {
    m_seeded = {};
    upgradeStep();
    writeMissingVersionValues();
    if (!m_store) return true;
    // Each store is seeded in its own transaction, so a store that cannot be seeded stops
    // alone: the others keep their first start, and the missing one is tried again at the
    // next start.
    m_seeded.cities = CityStore::seedIfMissing(m_store);
    m_seeded.currencies = seedCurrenciesIfMissing(m_store);
    m_seeded.packingItems = seedPackingList(m_store);
    for (const char16_t* name : {kCityDatabase, kWeatherDatabase, kCurrencyDatabase, kPackingCategoryDatabase,
                                 kPackingListDatabase}) {
        if (m_store->exists(name)) continue;
        if (m_seeded.error.empty()) m_seeded.error = m_store->lastError();
        if (m_seeded.error.empty()) m_seeded.error = "the stores could not be written";
        m_seeded.failed.emplace_back(name);
        std::fprintf(stderr, "Tripora: the store \"%s\" could not be created in %s (%s); it is tried again at the next start\n",
                     text::toUtf8(name).c_str(), m_store->file().c_str(), m_seeded.error.c_str());
    }
    return true;
}

void CTriporaDoc::addView(DocumentView* view) {
    if (std::find(m_views.begin(), m_views.end(), view) == m_views.end()) m_views.push_back(view);
}

void CTriporaDoc::removeView(DocumentView* view) { std::erase(m_views, view); }

void CTriporaDoc::updateAllViews(DocumentView* sender, int hint, const CityHint* city) {
    // A copy: a view may add or remove views while it handles the hint.
    const auto views = m_views;
    for (DocumentView* view : views) {
        if (view != sender) view->onUpdate(sender, hint, city);
    }
}

void CTriporaDoc::setPendingMessage(std::optional<std::string> text) {
    std::lock_guard lock(m_pendingMutex);
    m_pendingMessage = std::move(text);
}

std::optional<std::string> CTriporaDoc::takePendingMessageText() {
    std::lock_guard lock(m_pendingMutex);
    std::optional<std::string> text = std::move(m_pendingMessage);
    m_pendingMessage.reset();
    return text;
}

bool CTriporaDoc::hasPendingMessage() const {
    std::lock_guard lock(m_pendingMutex);
    return m_pendingMessage.has_value();
}

void CTriporaDoc::upgradeStep() {
    const SettingsKey app(kApplicationKey);
    int32_t major = 0, minor = 0, bug = 0;
    const bool readMajor = app.readNumber(u"Version\\Major", &major, kMajor);
    const bool readMinor = app.readNumber(u"Version\\Minor", &minor, 0);
    const bool readBug = app.readNumber(u"Version\\Bug", &bug, kBug);
    if (!(readMajor && readMinor && readBug)) return;
    if (major < kMajor || bug == 0) {
        m_seeded.upgraded = true;
        if (major < 2) {
            for (const char16_t* name : {kWeatherDatabase, kCurrencyDatabase, kCityDatabase}) deleteDatabase(m_store, name);
            for (const char16_t* key : {u"Software\\Norvane\\Tripora\\Clocks\\City", u"Software\\Norvane\\Tripora\\CityMap",
                                        u"Software\\Norvane\\Tripora\\Application\\Tab"}) {
                deleteKey(key);
            }
        }
        if (major < kMajor) deleteDatabase(m_store, kCurrencyDatabase);
    }
    writeVersionValues(app);
}

void CTriporaDoc::writeMissingVersionValues() {
    const SettingsKey app(kApplicationKey);
    int32_t value = 0;
    struct Number {
        const char16_t* name;
        int32_t value;
    } numbers[] = {{u"Version\\Major", kMajor}, {u"Version\\Minor", kMinor}, {u"Version\\Bug", kBug},
                   {u"Version\\Build", kBuild}};
    for (const auto& n : numbers) {
        if (!app.readNumber(n.name, &value, n.value)) app.writeNumber(n.name, n.value);
    }
    std::u16string letter;
    if (!app.readText(u"Version\\Letter", &letter, 64, kLetter)) app.writeText(u"Version\\Letter", kLetter);
}

}  // namespace tripora
