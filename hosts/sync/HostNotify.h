// The sync manager's notify object for a desktop store: it answers QueryDevice code 3
// with the connected device's partnership key in the desktop registry
// (kPartnerProfilesKey\Default\<device identity>), so each handheld keeps its own
// provider settings and "LastUpdate".
#pragma once

#include <string>

#include "platform/sync/ReplStore.h"

namespace tripora::sync {

class HostNotify final {
public:
    // For the device whose identity is `deviceId`.
    explicit HostNotify(std::u16string deviceId);
    HostNotify(const HostNotify&) = delete;
    HostNotify& operator=(const HostNotify&) = delete;

    TpReplNotify* notify() { return &m_base; }
    // The partnership key's path below the local machine root.
    const std::u16string& partnershipPath() const { return m_partnershipPath; }

private:
    static const TpReplNotifyOps kOps;
    static HostNotify* from(TpReplNotify* notify);
    static TpStatus queryInterface(TpReplNotify* self, const TpInterfaceId* iid, void** out);
    static uint32_t addRef(TpReplNotify* self);
    static uint32_t release(TpReplNotify* self);
    static TpStatus setStatusText(TpReplNotify* self, const uint16_t* text);
    static uintptr_t getWindow(TpReplNotify* self, uint32_t flags);
    static TpStatus onItemNotify(TpReplNotify* self, uint32_t code, const uint16_t* progId,
                                 const uint16_t* objectType, TpReplObject* item, uint32_t flags);
    static TpStatus queryDevice(TpReplNotify* self, uint32_t code, void* out);

    TpReplNotify m_base;  // first, so the notify pointer is this object's address
    std::u16string m_partnershipPath;
};

// The device's stable identity, kept in the device registry (key "Ident", value
// "DeviceId"): made once, at the first connection, as 32 random hex digits. Empty with
// *error when the device registry cannot be used.
std::u16string deviceIdentity(std::string* error);

}  // namespace tripora::sync
