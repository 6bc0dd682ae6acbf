#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

#include "platform/dynamic/ResolveSymbol.h"

namespace tripora::platform {

namespace {

// libcurl's name as the dynamic loader knows it; its ABI has kept this number since 2006.
constexpr char kLibrary[] = "libcurl.so.4";

}  // namespace

bool CurlLibrary::load() {
    // Kept loaded for the rest of the process: handles may live until its end. Bound
    // lazily: of libcurl and the many libraries it brings (TLS, Kerberos, LDAP, ...) only
    // the functions a fetch calls get bound, at their first call, not all at load.
    void* handle = dlopen(kLibrary, RTLD_LAZY | RTLD_LOCAL);
    if (!handle) return false;
    const bool all =
        resolveSymbol(handle, "curl_easy_init", easy_init) &&
        resolveSymbol(handle, "curl_easy_setopt", easy_setopt) &&
        resolveSymbol(handle, "curl_easy_perform", easy_perform) &&
        resolveSymbol(handle, "curl_easy_getinfo", easy_getinfo) &&
        resolveSymbol(handle, "curl_easy_cleanup", easy_cleanup) &&
        resolveSymbol(handle, "curl_slist_append", slist_append) &&
        resolveSymbol(handle, "curl_slist_free_all", slist_free_all) &&
        resolveSymbol(handle, "curl_url", url) && resolveSymbol(handle, "curl_url_set", url_set) &&
        resolveSymbol(handle, "curl_url_get", url_get) &&
        resolveSymbol(handle, "curl_url_cleanup", url_cleanup) && resolveSymbol(handle, "curl_free", free) &&
        resolveSymbol(handle, "curl_getdate", getdate);
    CURLcode (*globalInit)(long) = nullptr;
    // A libcurl too old for any of these is treated as missing.
    return all && resolveSymbol(handle, "curl_global_init", globalInit) &&
           globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

const CurlLibrary* CurlLibrary::get() {
    // Loaded and initialised once, before any thread can use it (a function-local static
    // is initialised exactly once even when threads race to it).
    static const CurlLibrary* const library = [] {
        static CurlLibrary loaded;
        return loaded.load() ? &loaded : nullptr;
    }();
    return library;
}

}  // namespace tripora::platform
