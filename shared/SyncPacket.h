// The one object exchanged between the desktop store provider and the device sync
// provider: a 32-bit little-endian object type, then the content as 8-bit text followed
// by one NUL byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tripora {

inline constexpr uint32_t kSyncObjectForecast = 2;  // the weather forecast feed
inline constexpr uint32_t kSyncObjectRates = 3;     // the exchange-rates file

// The fixed part in front of the text.
inline constexpr size_t kSyncPacketHeaderSize = 4;

// Builds the packet for `text`: the type, the text's bytes, one NUL. Its length is
// 4 + text.size() + 1. The receiver takes the text up to its first NUL, so a text with
// a NUL inside arrives cut there.
std::vector<uint8_t> encodeSyncPacket(uint32_t objectType, std::string_view text);

// A packet read from the bytes the transport delivered.
struct SyncPacketView {
    uint32_t objectType = 0;
    std::string_view text;  // points into the delivered bytes, up to the first NUL
};

// Reads a packet of `length` bytes. Refuses (nullopt) a packet shorter than 5 bytes
// (no room for the type and a NUL) and a text with no NUL inside the reported length,
// so nothing past the delivered bytes is ever read.
std::optional<SyncPacketView> decodeSyncPacket(const uint8_t* data, size_t length);

}  // namespace tripora
