// The desktop component's settings for one handheld partnership: how often content is
// fetched, the proxy and its credentials, and when content was last fetched. They live
// under the partnership's registry key, subkey kSettingsSubkey, written by the settings
// dialog (all but "LastUpdate") and by the store (only "LastUpdate").
//
// Values and their registry types: "UseProxy", "ProxyAuthentication", "UpdatePeriod"
// 32-bit numbers; "ProxyHost", "ProxyPort", "ProxyUserName", "ProxyPassword",
// "ProxyDomain" strings (UTF-16 with their NUL, read with a buffer of kTextBufferBytes);
// "LastUpdate" the 16-byte date-time record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/registry/Registry.h"
#include "shared/SystemTime.h"

namespace tripora::desktop {

inline constexpr char16_t kSettingsSubkey[] = u"Services\\Synchronization\\Objects\\Tripora\\Settings";
inline constexpr uint32_t kTextBufferBytes = 100;

// "UpdatePeriod": the list index of the settings dialog.
inline constexpr uint32_t kUpdateEvery24Hours = 0;
inline constexpr uint32_t kUpdateEvery12Hours = 1;
inline constexpr uint32_t kUpdateEvery6Hours = 2;
inline constexpr uint32_t kUpdateAtEverySync = 3;

struct ProviderSettings {
    uint32_t useProxy = 0;
    std::string proxyHost, proxyPort;
    uint32_t proxyAuthentication = 0;
    std::string proxyUserName, proxyPassword, proxyDomain;
    uint32_t updatePeriod = 0;  // 0: 24 h, 1: 12 h, 2: 6 h, 3: every synchronisation
    SystemTime lastUpdate;      // all zero = never

    bool operator==(const ProviderSettings&) const = default;
};

// Loads the settings below `deviceKey`, the downloader's way. The settings key is
// created when missing; a key that was just created is not read, so *settings stays as
// it was. Otherwise each value is read in the order of the struct: a value that is
// missing, of another size than a number's 4 bytes, or a text longer than the buffer
// leaves its field as it was; "LastUpdate" that is missing or not 16 bytes long makes
// the last-update time all zero. False (nothing changed) when the key cannot be
// created or opened.
bool loadProviderSettings(const platform::RegKey& deviceKey, ProviderSettings* settings);

// Loads the values the settings dialog shows (all but "LastUpdate") by the same rules.
// *created tells whether the settings key was just made.
bool loadDialogSettings(const platform::RegKey& deviceKey, ProviderSettings* settings,
                        bool* created = nullptr);

// Writes every value but "LastUpdate". False when the key cannot be created or a value
// not written.
bool saveDialogSettings(const platform::RegKey& deviceKey, const ProviderSettings& settings);

// Writes "LastUpdate" alone.
bool saveLastUpdate(const platform::RegKey& deviceKey, const SystemTime& lastUpdate);

}  // namespace tripora::desktop
