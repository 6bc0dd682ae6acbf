/*
 * Resolves the registered desktop provider by walking the desktop registry from the object type's
 * "Store" value to a ProgID, from the ProgID to its class identifier, and from the class to its
 * InprocServer32 library path, stopping at the first missing link. The library is then opened with
 * dlopen and accepted only when all four exports resolve. Stores come from DllGetClassObject's
 * class factory, which is released once the store is made. shareDirectoriesWithProviders must run
 * before any library loads, since the libraries read the directories from the environment.
 */
#include "hosts/sync/DesktopProvider.h"

#include <dlfcn.h>

#include <cstdlib>

#include "platform/device/DeviceDirectory.h"
#include "platform/text/Utf.h"

namespace tripora::sync {

namespace {

using platform::RegKey;
using platform::RegRoot;
using platform::RegStatus;

// A string value (default value when `name` is empty), whether or not it was written
// with its NUL.
std::optional<std::u16string> stringValue(platform::RegistryHive& hive, RegRoot root,
                                          const std::u16string& key, std::u16string_view name) {
    // Any failure to open the key or read the value, a type other than kRegString, or an empty
    // string counts as absent.
    RegKey k;
    if (hive.openKey(root, key, &k) != RegStatus::Ok) return std::nullopt;
    uint8_t data[8192];
    uint32_t size = sizeof data, type = 0;
    if (k.queryValue(name, &type, data, &size) != RegStatus::Ok || type != platform::kRegString)
        return std::nullopt;
    std::u16string text = platform::regString(std::vector<uint8_t>(data, data + size));
    // An empty Store, CLSID or InprocServer32 value is therefore treated as a missing link.
    if (text.empty()) return std::nullopt;
    return text;
}

}  // namespace

std::optional<DesktopProvider::Registration> DesktopProvider::registered(platform::RegistryHive& desktop,
                                                                         std::string* error) {
    Registration r;
    const std::u16string typeKey = std::u16string(platform::sync::kSyncObjectsKey) + u"\\" + kObjectTypeName;
    // The key is kSyncObjectsKey, a backslash, then the object type name, and its "Store" value
    // names the ProgID.
    const auto progId = stringValue(desktop, RegRoot::LocalMachine, typeKey, u"Store");
    if (!progId) {
        *error = "no desktop provider is registered for the object type Tripora (run: tripora-sync register)";
        return std::nullopt;
    }
    r.progId = *progId;
    // The ProgID's CLSID subkey holds the class identifier in text form, which parseId must
    // accept.
    const auto classText = stringValue(desktop, RegRoot::ClassesRoot, r.progId + u"\\CLSID", u"");
    if (!classText || !platform::sync::parseId(*classText, &r.classId)) {
        *error = "the provider's ProgID " + text::toUtf8(r.progId) + " names no class";
        return std::nullopt;
    }
    const auto library =
        stringValue(desktop, RegRoot::ClassesRoot, u"CLSID\\" + *classText + u"\\InprocServer32", u"");
    if (!library) {
        *error = "the class " + text::toUtf8(*classText) + " names no library";
        return std::nullopt;
    }
    r.library = text::toUtf8(*library);
    return r;
}

std::unique_ptr<DesktopProvider> DesktopProvider::load(const std::filesystem::path& library,
                                                       std::string* error) {
    // Never unloaded: the library may have started Qt, whose objects outlive any call.
    // Bound lazily, as the library is linked with every symbol defined: a connection binds
    // only the functions it calls.
    void* handle = dlopen(library.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* why = dlerror();
        *error = "cannot load " + library.string() + ": " + (why ? why : "unknown error");
        return nullptr;
    }
    std::unique_ptr<DesktopProvider> p(new DesktopProvider());
    p->m_file = library;
    p->m_getClassObject = reinterpret_cast<TpDllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    p->m_canUnloadNow = reinterpret_cast<TpDllCanUnloadNowFn>(dlsym(handle, "DllCanUnloadNow"));
    p->m_registerServer = reinterpret_cast<TpDllRegisterServerFn>(dlsym(handle, "DllRegisterServer"));
    p->m_unregisterServer = reinterpret_cast<TpDllUnregisterServerFn>(dlsym(handle, "DllUnregisterServer"));
    if (!p->m_getClassObject || !p->m_canUnloadNow || !p->m_registerServer || !p->m_unregisterServer) {
        *error = library.string() + " is not a store provider (an export is missing)";
        return nullptr;
    }
    return p;
}

TpReplStore* DesktopProvider::createStore(const TpInterfaceId& classId, TpStatus* status) const {
    void* out = nullptr;
    *status = m_getClassObject(&classId, &platform::sync::kIidClassFactory, &out);
    if (!TP_SUCCEEDED(*status) || out == nullptr) return nullptr;
    auto* factory = static_cast<TpClassFactory*>(out);
    void* store = nullptr;
    *status = factory->ops->CreateInstance(factory, nullptr, &platform::sync::kIidReplStore, &store);
    // The factory is released whether or not CreateInstance succeeded; the store keeps its own
    // reference for the caller.
    factory->ops->Release(factory);
    return TP_SUCCEEDED(*status) ? static_cast<TpReplStore*>(store) : nullptr;
}

void shareDirectoriesWithProviders() {
    // The third argument of 1 replaces any values inherited from the parent's environment.
    setenv("TRIPORA_DESKTOP", platform::desktopDirectory().c_str(), 1);
    setenv("TRIPORA_DEVICE", platform::deviceDirectory().c_str(), 1);
}

}  // namespace tripora::sync
