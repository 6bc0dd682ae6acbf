// Decompression of the gzip-compressed forecast feed (RFC 1952), with Crypto++'s
// gunzip filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace tripora::desktop {

// The most a forecast feed may decompress to. The feed arrives in a 65000-byte buffer;
// text that size compresses by about ten, so this leaves ample room while a gzip bomb
// (about a thousand to one) is cut off long before it costs memory.
inline constexpr size_t kMaxForecastTextBytes = 4u << 20;

// The decompressed bytes of one whole gzip stream. Nothing when the input is not a
// valid gzip stream (header, deflate block, CRC or length error, input cut short) or
// when the output would exceed maxOutput bytes; decompression stops at that point, so
// no more than maxOutput bytes are ever held. Never throws.
std::optional<std::string> gunzip(const uint8_t* data, size_t size, size_t maxOutput = kMaxForecastTextBytes);

}  // namespace tripora::desktop
