#include "shared/SettingsKey.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/registry/Registry.h"

namespace tripora {

namespace {

using platform::RegKey;
using platform::RegStatus;

// Opens the key, creating it when missing. False when the hive or key is unusable.
bool openKey(const std::u16string& path, RegKey* key, bool* created) {
    auto hive = platform::RegistryHive::device();
    return hive && hive->createKey(platform::RegRoot::LocalMachine, path, key, created) == RegStatus::Ok;
}

bool queryNumber(const RegKey& key, std::u16string_view name, int32_t* value) {
    uint8_t bytes[4];
    uint32_t size = sizeof bytes;
    if (key.queryValue(name, nullptr, bytes, &size) != RegStatus::Ok || size != 4) return false;
    *value = static_cast<int32_t>(bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) |
                                  (static_cast<uint32_t>(bytes[3]) << 24));
    return true;
}

bool queryText(const RegKey& key, std::u16string_view name, std::u16string* text, uint32_t bufferBytes) {
    std::vector<uint8_t> buffer(bufferBytes);
    uint32_t size = bufferBytes;
    if (key.queryValue(name, nullptr, buffer.data(), &size) != RegStatus::Ok) return false;
    buffer.resize(size);
    // Whatever is read must leave room for its NUL in the caller's buffer.
    std::u16string value = platform::regString(buffer);
    if ((value.size() + 1) * 2 > bufferBytes) return false;
    *text = std::move(value);
    return true;
}

std::u16string fitted(std::u16string_view text, uint32_t bufferBytes) {
    const size_t capacity = bufferBytes >= 2 ? bufferBytes / 2 - 1 : 0;
    return std::u16string(text.substr(0, std::min(capacity, text.size())));
}

}  // namespace

bool SettingsKey::readNumber(std::u16string_view name, int32_t* value, int32_t defaultValue) const {
    RegKey key;
    bool created = false;
    if (!openKey(m_path, &key, &created)) return true;
    if (created) {
        key.setDword(name, static_cast<uint32_t>(defaultValue));
        if (!queryNumber(key, name, value)) *value = defaultValue;
        return false;
    }
    if (queryNumber(key, name, value)) return true;
    *value = defaultValue;
    return false;
}

bool SettingsKey::peekNumber(std::u16string_view name, int32_t* value, int32_t defaultValue) const {
    RegKey key;
    auto hive = platform::RegistryHive::device();
    if (hive && hive->openKey(platform::RegRoot::LocalMachine, m_path, &key) == RegStatus::Ok &&
        queryNumber(key, name, value)) {
        return true;
    }
    *value = defaultValue;
    return false;
}

bool SettingsKey::readText(std::u16string_view name, std::u16string* text, uint32_t bufferBytes,
                           std::u16string_view defaultText) const {
    RegKey key;
    bool created = false;
    if (!openKey(m_path, &key, &created)) return true;
    if (created) {
        key.setString(name, defaultText);
        if (!queryText(key, name, text, bufferBytes)) *text = fitted(defaultText, bufferBytes);
        return false;
    }
    if (queryText(key, name, text, bufferBytes)) return true;
    *text = fitted(defaultText, bufferBytes);
    return false;
}

bool SettingsKey::readBytes(std::u16string_view name, uint8_t* buffer, uint32_t* size,
                            const uint8_t* defaultBytes) const {
    RegKey key;
    bool created = false;
    if (!openKey(m_path, &key, &created)) return true;
    if (created) {
        if (!defaultBytes) return false;
        key.setValue(name, platform::kRegBinary, defaultBytes, *size);
        uint32_t got = *size;
        if (key.queryValue(name, nullptr, buffer, &got) == RegStatus::Ok) {
            *size = got;
        } else {
            std::memcpy(buffer, defaultBytes, *size);
        }
        return false;
    }
    uint32_t got = *size;
    if (key.queryValue(name, nullptr, buffer, &got) == RegStatus::Ok) {
        *size = got;
        return true;
    }
    if (!defaultBytes) return false;
    std::memcpy(buffer, defaultBytes, *size);
    return true;
}

void SettingsKey::writeNumber(std::u16string_view name, int32_t value) const {
    RegKey key;
    if (openKey(m_path, &key, nullptr)) key.setDword(name, static_cast<uint32_t>(value));
}

void SettingsKey::writeText(std::u16string_view name, std::u16string_view text) const {
    RegKey key;
    if (openKey(m_path, &key, nullptr)) key.setString(name, text);
}

void SettingsKey::writeBytes(std::u16string_view name, const uint8_t* data, uint32_t size) const {
    RegKey key;
    if (openKey(m_path, &key, nullptr)) key.setValue(name, platform::kRegBinary, data, size);
}

}  // namespace tripora
