#include "shared/ContentLocation.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "platform/registry/Registry.h"
#include "platform/text/Utf.h"

namespace tripora {

namespace {

bool isHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-' || c == '_';
}

// "host" or "host:port", or "[v6]" with an optional port.
bool isHostAndPort(std::string_view text) {
    if (text.empty()) return false;
    size_t hostEnd;
    if (text[0] == '[') {
        hostEnd = text.find(']');
        if (hostEnd == std::string_view::npos || hostEnd == 1) return false;
        for (char c : text.substr(1, hostEnd - 1)) {
            if (!(std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.')) return false;
        }
        ++hostEnd;
    } else {
        hostEnd = text.find(':');
        if (hostEnd == std::string_view::npos) hostEnd = text.size();
        if (hostEnd == 0) return false;
        for (char c : text.substr(0, hostEnd)) {
            if (!isHostChar(c)) return false;
        }
    }
    if (hostEnd == text.size()) return true;
    if (text[hostEnd] != ':') return false;
    const std::string_view port = text.substr(hostEnd + 1);
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

// A mirror pattern: a host (and port) with "%d" in it at most once and no other '%'.
bool isUsableMirrorPattern(std::string_view pattern) {
    const size_t at = pattern.find('%');
    if (at == std::string_view::npos) return isHostAndPort(pattern);
    if (pattern.substr(at, 2) != "%d" || pattern.find('%', at + 1) != std::string_view::npos) return false;
    std::string probe(pattern);
    probe.replace(at, 2, "0");
    return isHostAndPort(probe);
}

std::optional<std::string> readString(const platform::RegKey& key, std::u16string_view name) {
    uint32_t type = 0, size = 0;
    if (key.queryValue(name, &type, nullptr, &size) != platform::RegStatus::Ok ||
        type != platform::kRegString) {
        return std::nullopt;
    }
    std::vector<uint8_t> data(size);
    if (key.queryValue(name, &type, data.data(), &size) != platform::RegStatus::Ok) return std::nullopt;
    data.resize(size);
    return text::toUtf8(platform::regString(data));
}

}  // namespace

bool isUsableContentBase(std::string_view base, std::string* why) {
    const auto fail = [&](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    size_t rest;
    if (base.rfind("http://", 0) == 0) {
        rest = 7;
    } else if (base.rfind("https://", 0) == 0) {
        rest = 8;
    } else {
        return fail("it does not start with http:// or https://");
    }
    const size_t slash = base.find('/', rest);
    const std::string_view authority =
        base.substr(rest, slash == std::string_view::npos ? base.npos : slash - rest);
    if (authority.find('@') != std::string_view::npos)
        return fail("it names a user; give only a host and port");
    if (!isHostAndPort(authority)) return fail("it has no usable host (and port from 1 to 65535)");
    if (slash != std::string_view::npos) {
        for (char c : base.substr(slash)) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (c == '?' || c == '#')
                return fail("it has a query or fragment; give only a host, port and path");
            if (u <= ' ' || u >= 0x7F || c == '%' || c == '\\')
                return fail("its path holds a character URLs cannot carry");
        }
    }
    return true;
}

std::optional<ContentLocation> ContentLocation::make(std::string_view base, std::string_view mirrorHost,
                                                     std::string_view webHost, std::string* error) {
    ContentLocation c;
    if (!base.empty()) {
        std::string why;
        if (!isUsableContentBase(base, &why)) {
            if (error) *error = "the content base '" + std::string(base) + "' is unusable: " + why;
            return std::nullopt;
        }
        c.m_base = base;
        while (!c.m_base.empty() && c.m_base.back() == '/') c.m_base.pop_back();
    }
    if (!isUsableMirrorPattern(mirrorHost)) {
        if (error)
            *error = "the mirror host '" + std::string(mirrorHost) +
                     "' is unusable: give a host with %d at most once";
        return std::nullopt;
    }
    if (!isHostAndPort(webHost)) {
        if (error)
            *error =
                "the web host '" + std::string(webHost) + "' is unusable: give a host and an optional port";
        return std::nullopt;
    }
    c.m_mirrorHost = mirrorHost;
    c.m_webHost = webHost;
    return c;
}

std::optional<ContentLocation> ContentLocation::forDevice(std::string* error) {
    const char* env = std::getenv(kContentBaseVariable);
    std::string base = env ? env : "";
    if (env && base.empty()) {
        if (error)
            *error =
                std::string("the content base is unusable: ") + kContentBaseVariable + " is set but empty";
        return std::nullopt;
    }
    std::string mirror = kDefaultMirrorHost, web = kDefaultWebHost;
    bool hostsSet = false;
    platform::RegKey key;
    if (auto hive = platform::RegistryHive::device();
        hive &&
        hive->openKey(platform::RegRoot::LocalMachine, kContentKey, &key) == platform::RegStatus::Ok) {
        if (auto v = readString(key, kMirrorHostValue)) {
            mirror = *v;
            hostsSet = true;
        }
        if (auto v = readString(key, kWebHostValue)) {
            web = *v;
            hostsSet = true;
        }
    }
    // With nothing set, the user's own content service serves everything.
    if (!env && !hostsSet) base = kDefaultContentBase;
    return make(base, mirror, web, error);
}

std::string ContentLocation::mirrorUrl(int n, std::string_view path) const {
    if (!m_base.empty()) return m_base + std::string(path);
    std::string host = m_mirrorHost;
    if (const size_t at = host.find("%d"); at != std::string::npos) host.replace(at, 2, std::to_string(n));
    return "http://" + host + std::string(path);
}

std::string ContentLocation::webUrl(std::string_view path) const {
    if (!m_base.empty()) return m_base + std::string(path);
    return "http://" + m_webHost + std::string(path);
}

}  // namespace tripora
