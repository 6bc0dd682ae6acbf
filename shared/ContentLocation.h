// Where the device (and the desktop) fetch their content: the forecast feed and the
// rates file from a mirror host numbered 0 to 9, the service texts from the maker's web
// host. Each request is "http://" + host + path, unless a content base is set: then it is
// that base + path for every host, which points everything at one server (a local
// content server, a test).
//
// Sources, first found wins:
//  1. the environment variable TRIPORA_CONTENT_BASE, e.g. "http://127.0.0.1:8080"
//     (http or https, a host, an optional port and path; no query, fragment or user);
//  2. the device's setting: string values "Mirror_Host" (a host pattern holding "%d"
//     once, for the mirror number) and "Web_Host" under
//     "Software\Norvane\Tripora\Content"; each one missing takes its built-in default;
//  3. neither set: the content service that `make install` installs for the user
//     (`tripora-content service`, serving real forecasts and rates), on the loopback at
//     its fixed port: kDefaultContentBase stands as the base. When only one of the two
//     device values is set, the other takes its built-in host, kDefaultMirrorHost or
//     kDefaultWebHost.
// A source that is set but unusable is an error, never silently passed over.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tripora {

inline constexpr char kContentBaseVariable[] = "TRIPORA_CONTENT_BASE";
inline constexpr char16_t kContentKey[] = u"Software\\Norvane\\Tripora\\Content";
inline constexpr char16_t kMirrorHostValue[] = u"Mirror_Host";
inline constexpr char16_t kWebHostValue[] = u"Web_Host";
inline constexpr char kDefaultMirrorHost[] = "content%d.norvane.com";
inline constexpr char kDefaultWebHost[] = "www.norvane.com";
// The fixed loopback port of the installed content service; its user unit, autostart
// entry and `tripora-content service` take it from here.
inline constexpr int kContentServicePort = 8380;
inline constexpr char kDefaultContentBase[] = "http://127.0.0.1:8380";

class ContentLocation final {
public:
    // From given parts: `base` (empty for none) replaces "http://" + host when set.
    // Nothing, with the reason in *error, when a part is unusable.
    static std::optional<ContentLocation> make(std::string_view base, std::string_view mirrorHost,
                                               std::string_view webHost, std::string* error);
    // The device's, from the sources above (this process's environment and device).
    static std::optional<ContentLocation> forDevice(std::string* error);

    // URL of `path` (starting with "/") on mirror n (0..9).
    std::string mirrorUrl(int n, std::string_view path) const;
    // URL of `path` on the maker's web host.
    std::string webUrl(std::string_view path) const;

    const std::string& base() const { return m_base; }

private:
    std::string m_base;
    std::string m_mirrorHost;
    std::string m_webHost;
};

// True when `base` is usable as a content base; otherwise *why says what is wrong.
bool isUsableContentBase(std::string_view base, std::string* why);

}  // namespace tripora
