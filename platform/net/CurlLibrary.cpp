#include "platform/net/CurlLibrary.h"

#include <dlfcn.h>

namespace tripora::platform {

namespace {

// libcurl's name as the dynamic loader knows it; its ABI has kept this number since 2006.
constexpr char kLibrary[] = "libcurl.so.4";

template <typename F>
bool resolve(void* handle, const char* name, F*& entry) {
    entry = reinterpret_cast<F*>(dlsym(handle, name));
    return entry != nullptr;
}

}  // namespace

bool CurlLibrary::load() {
    // Kept loaded for the rest of the process: handles may live until its end.
    void* handle = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) return false;
    const bool all =
        resolve(handle, "curl_easy_init", easy_init) && resolve(handle, "curl_easy_setopt", easy_setopt) &&
        resolve(handle, "curl_easy_perform", easy_perform) &&
        resolve(handle, "curl_easy_getinfo", easy_getinfo) &&
        resolve(handle, "curl_easy_cleanup", easy_cleanup) &&
        resolve(handle, "curl_slist_append", slist_append) &&
        resolve(handle, "curl_slist_free_all", slist_free_all) && resolve(handle, "curl_url", url) &&
        resolve(handle, "curl_url_set", url_set) && resolve(handle, "curl_url_get", url_get) &&
        resolve(handle, "curl_url_cleanup", url_cleanup) && resolve(handle, "curl_free", free) &&
        resolve(handle, "curl_getdate", getdate);
    CURLcode (*globalInit)(long) = nullptr;
    // A libcurl too old for any of these is treated as missing.
    return all && resolve(handle, "curl_global_init", globalInit) &&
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
