#include "shared/SyncPacket.h"

#include <cstring>

namespace tripora {

std::vector<uint8_t> encodeSyncPacket(uint32_t objectType, std::string_view text) {
    std::vector<uint8_t> packet(kSyncPacketHeaderSize + text.size() + 1);
    for (size_t i = 0; i < kSyncPacketHeaderSize; ++i)
        packet[i] = static_cast<uint8_t>(objectType >> (8 * i));
    if (!text.empty()) std::memcpy(packet.data() + kSyncPacketHeaderSize, text.data(), text.size());
    packet.back() = 0;
    return packet;
}

std::optional<SyncPacketView> decodeSyncPacket(const uint8_t* data, size_t length) {
    if (data == nullptr || length < kSyncPacketHeaderSize + 1) return std::nullopt;
    const uint8_t* text = data + kSyncPacketHeaderSize;
    const size_t room = length - kSyncPacketHeaderSize;
    const void* nul = std::memchr(text, 0, room);
    if (nul == nullptr) return std::nullopt;
    SyncPacketView view;
    for (size_t i = 0; i < kSyncPacketHeaderSize; ++i)
        view.objectType |= static_cast<uint32_t>(data[i]) << (8 * i);
    view.text =
        std::string_view(reinterpret_cast<const char*>(text), static_cast<const uint8_t*>(nul) - text);
    return view;
}

}  // namespace tripora
