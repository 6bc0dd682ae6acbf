// The provider's class factory, handed out by DllGetClassObject: makes DesktopStores
// and keeps the process-wide lock count that, with the live stores, decides whether the
// library may be unloaded.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sync/ReplStore.h"

namespace tripora::desktop {

class ClassFactory final {
public:
    // A factory with reference count 0 (QueryInterface raises it).
    ClassFactory();
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    TpClassFactory* factory() { return &m_base; }

    // The number of LockServer(true) not yet matched by LockServer(false).
    static int32_t lockCount();
    // True when no store is alive and no lock is held.
    static bool canUnload();

private:
    static const TpClassFactoryOps kOps;
    static ClassFactory* from(TpClassFactory* factory);
    static TpStatus queryInterface(TpClassFactory* self, const TpInterfaceId* iid, void** out);
    static uint32_t addRef(TpClassFactory* self);
    static uint32_t release(TpClassFactory* self);
    static TpStatus createInstance(TpClassFactory* self, TpUnknown* outer, const TpInterfaceId* iid,
                                   void** out);
    static TpStatus lockServer(TpClassFactory* self, int32_t lock);

    TpClassFactory m_base;  // first, so the factory pointer is this object's address
    std::atomic<uint32_t> m_refs{0};
};

}  // namespace tripora::desktop
