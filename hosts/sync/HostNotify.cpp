/*
 * Gives each handheld a stable identity kept in the device registry, and builds the sync manager's
 * notify object around it. deviceIdentity reads the stored value and, when it is absent or
 * malformed, writes a fresh random one and reads it back. HostNotify puts its TpReplNotify first,
 * so the pointer handed to the store converts straight back to the object. Its static callbacks
 * form the ops table. Only queryInterface and queryDevice do real work; queryDevice opens the
 * desktop partnership key built from the identity.
 */
#include "hosts/sync/HostNotify.h"

#include <cstddef>
#include <fstream>
#include <random>

#include "platform/registry/Registry.h"

namespace tripora::sync {

namespace {

constexpr char16_t kIdentKey[] = u"Ident";
constexpr char16_t kDeviceIdValue[] = u"DeviceId";

// Reads 16 bytes from /dev/urandom and falls back to std::random_device, one draw per byte, when
// that read fails. Each byte becomes two uppercase hex digits, high nibble first (0x3A gives
// "3A"), so the result is always 32 characters.
std::u16string randomIdentity() {
    uint8_t bytes[16] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    if (!random.read(reinterpret_cast<char*>(bytes), sizeof bytes)) {
        std::random_device device;
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(device());
    }
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string id;
    for (uint8_t b : bytes) {
        id.push_back(kHex[b >> 4]);
        id.push_back(kHex[b & 15]);
    }
    return id;
}

std::u16string readIdentity(const platform::RegKey& key) {
    uint8_t data[256];
    // size goes in as the buffer's capacity, and its value after the call bounds the bytes handed
    // to regString.
    uint32_t size = sizeof data, type = 0;
    // A failed query or a non-string value gives an empty identity, which deviceIdentity treats as
    // unusable and replaces.
    if (key.queryValue(kDeviceIdValue, &type, data, &size) != platform::RegStatus::Ok ||
        type != platform::kRegString)
        return {};
    return platform::regString(std::vector<uint8_t>(data, data + size));
}

}  // namespace

// error is written through on every failure path, so the caller must pass a non-null pointer.
std::u16string deviceIdentity(std::string* error) {
    auto hive = platform::RegistryHive::device(error);
    if (!hive) return {};
    platform::RegKey key;
    if (hive->createKey(platform::RegRoot::LocalMachine, kIdentKey, &key) != platform::RegStatus::Ok) {
        *error = "the device registry cannot be written";
        return {};
    }
    std::u16string id = readIdentity(key);
    // Only a well-formed identity is used: it names a registry key on the desktop.
    const bool usable = id.size() == 32 && id.find_first_not_of(u"0123456789ABCDEF") == std::u16string::npos;
    if (!usable) {
        if (key.setString(kDeviceIdValue, randomIdentity()) != platform::RegStatus::Ok) {
            *error = "the device registry cannot be written";
            return {};
        }
        // Another connection may have made one at the same moment: the stored one counts.
        id = readIdentity(key);
    }
    return id;
}

const TpReplNotifyOps HostNotify::kOps = {
    &HostNotify::queryInterface, &HostNotify::addRef,    &HostNotify::release,
    &HostNotify::setStatusText,  &HostNotify::getWindow, &HostNotify::onItemNotify,
    &HostNotify::queryDevice,
};

HostNotify::HostNotify(std::u16string deviceId)
    : m_base{&kOps},
      m_partnershipPath(std::u16string(platform::sync::kPartnerProfilesKey) + u"\\" +
                        platform::sync::kDefaultProfile + u"\\" + deviceId) {
    // Guarantees that the reinterpret_cast in from() lands on this object.
    static_assert(offsetof(HostNotify, m_base) == 0);
}

HostNotify* HostNotify::from(TpReplNotify* notify) { return reinterpret_cast<HostNotify*>(notify); }

TpStatus HostNotify::queryInterface(TpReplNotify* self, const TpInterfaceId* iid, void** out) {
    // A null iid is not an error: it falls through to NOINTERFACE with *out cleared.
    if (out == nullptr) return TP_E_INVALIDARG;
    if (iid != nullptr && (platform::sync::sameId(*iid, platform::sync::kIidUnknown) ||
                           platform::sync::sameId(*iid, platform::sync::kIidReplNotify))) {
        *out = self;
        return TP_S_OK;
    }
    *out = nullptr;
    return TP_E_NOINTERFACE;
}

// The notify object lives on the host's stack for the whole connection.
uint32_t HostNotify::addRef(TpReplNotify*) { return 1; }
uint32_t HostNotify::release(TpReplNotify*) { return 1; }

TpStatus HostNotify::setStatusText(TpReplNotify*, const uint16_t*) { return TP_S_OK; }

uintptr_t HostNotify::getWindow(TpReplNotify*, uint32_t) { return 0; }

TpStatus HostNotify::onItemNotify(TpReplNotify*, uint32_t, const uint16_t*, const uint16_t*, TpReplObject*,
                                  uint32_t) {
    return TP_S_OK;
}

TpStatus HostNotify::queryDevice(TpReplNotify* self, uint32_t code, void* out) {
    // out is taken to be a platform::RegKey that createKey fills; any other query code is reported
    // as not implemented.
    if (code != TP_QUERY_DEVICE_KEY || out == nullptr) return TP_E_NOTIMPL;
    auto hive = platform::RegistryHive::desktop();
    if (!hive) return TP_E_FAIL;
    auto* key = static_cast<platform::RegKey*>(out);
    return hive->createKey(platform::RegRoot::LocalMachine, from(self)->m_partnershipPath, key) ==
                   platform::RegStatus::Ok
               ? TP_S_OK
               : TP_E_FAIL;
}

}  // namespace tripora::sync
