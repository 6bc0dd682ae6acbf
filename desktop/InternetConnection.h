// Whether the PC is online, the desktop component's test before it fetches content.
//
// Online when any of these holds:
//  1. the last IPv4 address of the PC's own host name (looked up as the host-name
//     service gives it, host name at most 64 bytes) is not empty and is not "127.0.0.1";
//  2. a network interface is up with an address that is not a loopback one (IPv4, or
//     IPv6 that is not link-local);
//  3. the content base (TRIPORA_CONTENT_BASE) names a loopback host: the content is then
//     served on this PC, so no network is needed to reach it.
// The three answers come from OnlineProbes, so a test can pin them; the system's probes
// ask the resolver, the interface list and the environment.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tripora::desktop {

struct OnlineProbes {
    std::function<std::string()> hostNameAddress;
    std::function<bool()> nonLoopbackInterfaceUp;
    std::function<std::optional<std::string>()> contentBase;
};

OnlineProbes systemOnlineProbes();

bool hasInternetConnection(const OnlineProbes& probes);
bool hasInternetConnection();

// The last IPv4 address in the host's address list as dotted text; empty when the name
// cannot be resolved or has no IPv4 address.
std::string lastAddressOfHost(const std::string& hostName);
// The last IPv4 address of this PC's own host name; empty when there is none.
std::string ownHostNameAddress();
bool hasNonLoopbackInterfaceUp();
// True when `base` is a usable content base whose host is a loopback one ("localhost",
// 127.0.0.0/8, ::1).
bool isLoopbackContentBase(std::string_view base);

}  // namespace tripora::desktop
