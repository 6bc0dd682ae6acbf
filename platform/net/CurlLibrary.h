// libcurl, loaded the first time something fetches rather than when the program starts:
// libcurl brings some twenty libraries of its own (TLS, Kerberos, LDAP, SSH ...) whose
// loading and relocation a program would otherwise pay before its first frame, though
// most runs never fetch.
//
// CurlLibrary::get() loads libcurl once per process (thread-safe) and returns its entry
// points, or null when it cannot be loaded (no libcurl installed); a fetch then fails as
// a fetch without a connection does. The entry points are libcurl's own, with its own
// contracts.
#pragma once

#include <curl/curl.h>

namespace tripora::platform {

class CurlLibrary final {
public:
    // The loaded library, global state initialised; null when libcurl is not there.
    static const CurlLibrary* get();

    CURL* (*easy_init)() = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
    void (*slist_free_all)(curl_slist*) = nullptr;
    CURLU* (*url)() = nullptr;
    CURLUcode (*url_set)(CURLU*, CURLUPart, const char*, unsigned int) = nullptr;
    CURLUcode (*url_get)(const CURLU*, CURLUPart, char**, unsigned int) = nullptr;
    void (*url_cleanup)(CURLU*) = nullptr;
    void (*free)(void*) = nullptr;
    time_t (*getdate)(const char*, const time_t*) = nullptr;

private:
    CurlLibrary() = default;
    bool load();
};

}  // namespace tripora::platform
