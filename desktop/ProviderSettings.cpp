/*
 * Reads and writes the partnership's settings values through RegKey, turning texts between the
 * UTF-16 the registry holds and the UTF-8 the struct keeps. Every public function first opens or
 * creates the settings subkey through openSettings. The two loaders share readDialogValues; they
 * differ only in that loadDialogSettings can report whether the key was just made, while
 * loadProviderSettings also reads "LastUpdate". Neither loader reads a key it has just created, so
 * the caller's fields survive a first opening.
 */
#include "desktop/ProviderSettings.h"

#include "platform/text/Utf.h"

namespace tripora::desktop {

namespace {

using platform::RegKey;
using platform::RegStatus;

void readNumber(const RegKey& key, std::u16string_view name, uint32_t* field) {
    // A number is taken only when the query succeeds and returns exactly 4 bytes; a 2-byte value
    // fails the size test and the field keeps its value.
    uint8_t bytes[4] = {};
    uint32_t size = sizeof bytes;
    if (key.queryValue(name, nullptr, bytes, &size) != RegStatus::Ok || size != sizeof bytes) return;
    *field = platform::regDword({bytes, bytes + sizeof bytes});
}

// Texts are kept as UTF-8, the way the HTTP client and the dialog take them.
void readText(const RegKey& key, std::u16string_view name, std::string* field) {
    // size comes back as the count of bytes returned, so only those bytes reach regString. Any
    // status but Ok leaves the field untouched; a 50-character text, which needs 102 bytes with
    // its NUL, gets such a status.
    uint8_t bytes[kTextBufferBytes] = {};
    uint32_t size = sizeof bytes;
    if (key.queryValue(name, nullptr, bytes, &size) != RegStatus::Ok) return;
    *field = text::toUtf8(platform::regString({bytes, bytes + size}));
}

// Each read stands alone: a value that cannot be read does not stop the ones after it.
void readDialogValues(const RegKey& key, ProviderSettings* s) {
    readNumber(key, u"UseProxy", &s->useProxy);
    readText(key, u"ProxyHost", &s->proxyHost);
    readText(key, u"ProxyPort", &s->proxyPort);
    readNumber(key, u"ProxyAuthentication", &s->proxyAuthentication);
    readText(key, u"ProxyUserName", &s->proxyUserName);
    readText(key, u"ProxyPassword", &s->proxyPassword);
    readText(key, u"ProxyDomain", &s->proxyDomain);
    readNumber(key, u"UpdatePeriod", &s->updatePeriod);
}

bool openSettings(const RegKey& deviceKey, RegKey* key, bool* created) {
    return deviceKey.createSubkey(kSettingsSubkey, key, created) == RegStatus::Ok;
}

}  // namespace

bool loadDialogSettings(const RegKey& deviceKey, ProviderSettings* settings, bool* created) {
    RegKey key;
    bool made = false;
    // Cleared first, so a failed open reports false rather than whatever the caller left there.
    if (created) *created = false;
    if (!openSettings(deviceKey, &key, &made)) return false;
    if (created) *created = made;
    if (!made) readDialogValues(key, settings);
    return true;
}

bool loadProviderSettings(const RegKey& deviceKey, ProviderSettings* settings) {
    RegKey key;
    bool made = false;
    if (!openSettings(deviceKey, &key, &made)) return false;
    if (made) return true;
    readDialogValues(key, settings);
    uint8_t bytes[SystemTime::kSize] = {};
    uint32_t size = sizeof bytes;
    // Unlike the other fields, lastUpdate is always overwritten: a failed query, or any size other
    // than 16, resets it to all zero, meaning never.
    if (key.queryValue(u"LastUpdate", nullptr, bytes, &size) == RegStatus::Ok && size == SystemTime::kSize) {
        settings->lastUpdate = SystemTime::fromBytes(bytes);
    } else {
        settings->lastUpdate = SystemTime{};
    }
    return true;
}

bool saveDialogSettings(const RegKey& deviceKey, const ProviderSettings& s) {
    RegKey key;
    if (!openSettings(deviceKey, &key, nullptr)) return false;
    const auto text = [&](std::u16string_view name, const std::string& value) {
        return key.setString(name, text::fromUtf8(value)) == RegStatus::Ok;
    };
    const auto number = [&](std::u16string_view name, uint32_t value) {
        return key.setDword(name, value) == RegStatus::Ok;
    };
    // Each write comes before "&& ok", so one failure does not short-circuit the rest: every value
    // is attempted, and ok ends false if any write failed.
    bool ok = number(u"UseProxy", s.useProxy);
    ok = text(u"ProxyHost", s.proxyHost) && ok;
    ok = text(u"ProxyPort", s.proxyPort) && ok;
    ok = number(u"ProxyAuthentication", s.proxyAuthentication) && ok;
    ok = text(u"ProxyUserName", s.proxyUserName) && ok;
    ok = text(u"ProxyPassword", s.proxyPassword) && ok;
    ok = text(u"ProxyDomain", s.proxyDomain) && ok;
    ok = number(u"UpdatePeriod", s.updatePeriod) && ok;
    return ok;
}

bool saveLastUpdate(const RegKey& deviceKey, const SystemTime& lastUpdate) {
    RegKey key;
    if (!openSettings(deviceKey, &key, nullptr)) return false;
    const auto bytes = lastUpdate.toBytes();
    return key.setBinary(u"LastUpdate", {bytes.begin(), bytes.end()}) == RegStatus::Ok;
}

}  // namespace tripora::desktop
