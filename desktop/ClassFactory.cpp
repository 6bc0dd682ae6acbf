#include "desktop/ClassFactory.h"

#include <cstddef>
#include <new>

#include "desktop/DesktopStore.h"

namespace tripora::desktop {

namespace {
std::atomic<int32_t> g_locks{0};
}

const TpClassFactoryOps ClassFactory::kOps = {
    &ClassFactory::queryInterface, &ClassFactory::addRef,     &ClassFactory::release,
    &ClassFactory::createInstance, &ClassFactory::lockServer,
};

ClassFactory::ClassFactory() : m_base{&kOps} { static_assert(offsetof(ClassFactory, m_base) == 0); }

ClassFactory* ClassFactory::from(TpClassFactory* factory) { return reinterpret_cast<ClassFactory*>(factory); }

int32_t ClassFactory::lockCount() { return g_locks.load(); }

bool ClassFactory::canUnload() { return DesktopStore::liveStores() == 0 && g_locks.load() == 0; }

TpStatus ClassFactory::queryInterface(TpClassFactory* self, const TpInterfaceId* iid, void** out) {
    if (out == nullptr) return TP_E_INVALIDARG;
    if (iid != nullptr && (platform::sync::sameId(*iid, platform::sync::kIidUnknown) ||
                           platform::sync::sameId(*iid, platform::sync::kIidClassFactory))) {
        *out = self;
        addRef(self);
        return TP_S_OK;
    }
    *out = nullptr;
    return TP_E_NOINTERFACE;
}

uint32_t ClassFactory::addRef(TpClassFactory* self) { return ++from(self)->m_refs; }

uint32_t ClassFactory::release(TpClassFactory* self) {
    ClassFactory* factory = from(self);
    const uint32_t left = --factory->m_refs;
    if (left == 0) delete factory;
    return left;
}

TpStatus ClassFactory::createInstance(TpClassFactory*, TpUnknown* outer, const TpInterfaceId* iid,
                                      void** out) {
    if (out == nullptr) return TP_E_INVALIDARG;
    *out = nullptr;
    if (outer != nullptr) return TP_CLASS_E_NOAGGREGATION;
    auto* store = new (std::nothrow) DesktopStore();
    if (store == nullptr) return TP_E_OUTOFMEMORY;
    TpReplStore* base = store->store();
    const TpStatus status = base->ops->QueryInterface(base, iid, out);
    // A store nobody took is destroyed again.
    if (!TP_SUCCEEDED(status)) delete store;
    return status;
}

TpStatus ClassFactory::lockServer(TpClassFactory*, int32_t lock) {
    if (lock != 0) {
        ++g_locks;
    } else {
        --g_locks;
    }
    return TP_S_OK;
}

}  // namespace tripora::desktop
