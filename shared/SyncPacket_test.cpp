#include "shared/SyncPacket.h"

#include <gtest/gtest.h>

#include <string>

namespace tripora {
namespace {

TEST(SyncPacket, EncodesTypeLittleEndianThenTextThenOneNul) {
    const std::vector<uint8_t> packet = encodeSyncPacket(kSyncObjectRates, "USD,1.25\r\n");
    ASSERT_EQ(packet.size(), 4u + 10u + 1u);
    EXPECT_EQ(packet[0], 3);
    EXPECT_EQ(packet[1], 0);
    EXPECT_EQ(packet[2], 0);
    EXPECT_EQ(packet[3], 0);
    EXPECT_EQ(std::string(packet.begin() + 4, packet.end() - 1), "USD,1.25\r\n");
    EXPECT_EQ(packet.back(), 0);

    const std::vector<uint8_t> wide = encodeSyncPacket(0x01020304u, "");
    EXPECT_EQ(wide, (std::vector<uint8_t>{4, 3, 2, 1, 0}));
}

TEST(SyncPacket, ReadsWhatWasWrittenAndRefusesWhatIsCutShort) {
    const std::string text = "Monday\r\n";
    const std::vector<uint8_t> packet = encodeSyncPacket(kSyncObjectForecast, text);
    const auto view = decodeSyncPacket(packet.data(), packet.size());
    ASSERT_TRUE(view.has_value());
    EXPECT_EQ(view->objectType, kSyncObjectForecast);
    EXPECT_EQ(view->text, text);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool accepted;
        const char* text;
    };
    const Case cases[] = {
        {"nothing at all", {}, false, ""},
        {"type cut short", {2, 0, 0}, false, ""},
        {"type without text or NUL", {2, 0, 0, 0}, false, ""},
        {"empty text", {2, 0, 0, 0, 0}, true, ""},
        {"text without its NUL", {2, 0, 0, 0, 'A', 'B'}, false, ""},
        {"text ending at the first NUL", {3, 0, 0, 0, 'A', 0, 'B', 0}, true, "A"},
        {"bytes after the NUL ignored", {3, 0, 0, 0, 'A', 'B', 0, 'C'}, true, "AB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = decodeSyncPacket(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(got.has_value(), c.accepted);
        if (got) {
            EXPECT_EQ(got->text, c.text);
        }
    }
    EXPECT_FALSE(decodeSyncPacket(nullptr, 10).has_value());
}

TEST(SyncPacket, TheLengthLimitsTheSearchForTheNul) {
    // The NUL sits one byte past the reported length: reading it would be reading
    // bytes the transport never delivered.
    const uint8_t bytes[] = {2, 0, 0, 0, 'X', 'Y', 0};
    EXPECT_FALSE(decodeSyncPacket(bytes, 6).has_value());
    EXPECT_TRUE(decodeSyncPacket(bytes, 7).has_value());
}

}  // namespace
}  // namespace tripora
