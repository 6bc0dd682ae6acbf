// The library's four exports, the only symbols libTPDesktop.so makes visible.
#include <new>

#include "desktop/ClassFactory.h"
#include "desktop/DesktopStore.h"
#include "desktop/ProviderMessage.h"
#include "desktop/Registration.h"

// Export marker: C linkage so the names are not mangled, and default visibility so these symbols
// are visible from the shared library.
#define TP_EXPORT extern "C" __attribute__((visibility("default")))

using tripora::desktop::ClassFactory;

TP_EXPORT TpStatus DllGetClassObject(const TpInterfaceId* classId, const TpInterfaceId* iid, void** out) {
    // Clears the out pointer before any check, so the caller sees null on every failure path, the
    // wrong class id included.
    if (out != nullptr) *out = nullptr;
    if (classId == nullptr ||
        !tripora::platform::sync::sameId(*classId, tripora::desktop::kProviderClassId)) {
        tripora::desktop::showProviderMessage("Not our clsid");
        return TP_CLASS_E_CLASSNOTAVAILABLE;
    }
    // nothrow new turns an allocation failure into TP_E_OUTOFMEMORY instead of an exception thrown
    // out of a C export.
    auto* factory = new (std::nothrow) ClassFactory();
    if (factory == nullptr) return TP_E_OUTOFMEMORY;
    TpClassFactory* base = factory->factory();
    const TpStatus status = base->ops->QueryInterface(base, iid, out);
    // When QueryInterface fails, the caller never gets the new factory, so it is deleted here. On
    // success it stays alive behind *out.
    if (!TP_SUCCEEDED(status)) delete factory;
    return status;
}

// Returns 0 when ClassFactory::canUnload allows the library to be unloaded, and 1 while it does
// not.
TP_EXPORT TpStatus DllCanUnloadNow() { return ClassFactory::canUnload() ? 0 : 1; }

TP_EXPORT TpStatus DllRegisterServer() {
    return tripora::desktop::registerProvider(tripora::desktop::providerLibraryPath());
}

TP_EXPORT TpStatus DllUnregisterServer() { return tripora::desktop::unregisterProvider(); }
