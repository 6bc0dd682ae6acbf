/*
 * Decides whether the PC counts as online by asking three probes in order and stopping at the
 * first yes. The probes check the resolved address of the machine's own host name, the list of up
 * network interfaces, and whether the environment's content base points at this machine. The
 * probes are std::function members of OnlineProbes, so tests can pin their answers, while
 * systemOnlineProbes wires in the resolver, getifaddrs and getenv. An empty probe is skipped.
 */
#include "desktop/InternetConnection.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shared/ContentLocation.h"

namespace tripora::desktop {

namespace {

// The host part of a usable content base ("http://host:port/path", which names no user
// and has no query or fragment), without brackets.
std::string hostOf(std::string_view base) {
    const size_t scheme = base.find("://");
    if (scheme == std::string_view::npos) return {};
    std::string_view authority = base.substr(scheme + 3);
    authority = authority.substr(0, authority.find('/'));
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string() : std::string(authority.substr(1, close - 1));
    }
    return std::string(authority.substr(0, authority.find(':')));
}

}  // namespace

std::string lastAddressOfHost(const std::string& hostName) {
    if (hostName.empty()) return {};
    hostent entry{};
    hostent* result = nullptr;
    int error = 0;
    std::vector<char> work(8192);
    // The call reports ERANGE while the work buffer is too small, so the buffer doubles from 8 KB
    // and is retried until it reaches 1 MB.
    while (gethostbyname_r(hostName.c_str(), &entry, work.data(), work.size(), &result, &error) == ERANGE &&
           work.size() < (1u << 20)) {
        work.resize(work.size() * 2);
    }
    if (!result || result->h_addrtype != AF_INET || !result->h_addr_list || !result->h_addr_list[0])
        return {};
    // Walks to the last entry of the null-terminated address list, which is the only one reported.
    size_t last = 0;
    while (result->h_addr_list[last + 1]) ++last;
    char text[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, result->h_addr_list[last], text, sizeof text)) return {};
    return text;
}

std::string ownHostNameAddress() {
    char name[64] = {};
    if (gethostname(name, sizeof name) != 0) return {};
    // gethostname need not terminate a name it truncates, so the last byte is forced to zero.
    name[sizeof name - 1] = '\0';
    return lastAddressOfHost(name);
}

bool hasNonLoopbackInterfaceUp() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr || !(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        if (i->ifa_addr->sa_family == AF_INET) {
            const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
            const uint32_t host = ntohl(a->sin_addr.s_addr);
            found = (host >> 24) != 127 && host != 0;
        } else if (i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            found = !IN6_IS_ADDR_LOOPBACK(&a->sin6_addr) && !IN6_IS_ADDR_LINKLOCAL(&a->sin6_addr) &&
                    !IN6_IS_ADDR_UNSPECIFIED(&a->sin6_addr);
        }
    }
    freeifaddrs(list);
    return found;
}

bool isLoopbackContentBase(std::string_view base) {
    if (!isUsableContentBase(base, nullptr)) return false;
    std::string host = hostOf(base);
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "::1") return true;
    in_addr v4{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 && (ntohl(v4.s_addr) >> 24) == 127;
}

OnlineProbes systemOnlineProbes() {
    return {ownHostNameAddress, hasNonLoopbackInterfaceUp, []() -> std::optional<std::string> {
                const char* base = std::getenv(kContentBaseVariable);
                if (!base) return std::nullopt;
                return std::string(base);
            }};
}

bool hasInternetConnection(const OnlineProbes& probes) {
    if (probes.hostNameAddress) {
        const std::string address = probes.hostNameAddress();
        if (!address.empty() && address != "127.0.0.1") return true;
    }
    if (probes.nonLoopbackInterfaceUp && probes.nonLoopbackInterfaceUp()) return true;
    if (probes.contentBase) {
        const auto base = probes.contentBase();
        if (base && isLoopbackContentBase(*base)) return true;
    }
    return false;
}

bool hasInternetConnection() { return hasInternetConnection(systemOnlineProbes()); }

}  // namespace tripora::desktop
