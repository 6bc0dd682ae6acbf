// The gunzip step against streams made by zlib, valid and damaged.
#include "desktop/Gunzip.h"

#include <gtest/gtest.h>

#include "desktop/GzipTestData.h"
#include "platform/testing/TestSupport.h"

namespace tripora::desktop {
namespace {

using testdata::gzipped;

// Hands a string's bytes to gunzip, with the production cap unless a test passes its own.
std::optional<std::string> unzip(const std::string& bytes, size_t cap = kMaxForecastTextBytes) {
    return gunzip(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), cap);
}

const std::string kFeed =
    "1001,03,04,05,06,07,55,60,58,61,57,72,75,70,74,73\r\n"
    "1002,11,12,13,14,15,40,41,42,43,44,50,51,52,53,54\r\n";

TEST(Gunzip, ValidStreamsGiveTheirExactBytes) {
    std::string binary;
    // The 70000 bytes exceed the 65000-byte download buffer. Because the multiplier is odd, the
    // pattern takes every byte value once in each run of 256.
    for (int i = 0; i < 70000; ++i) binary.push_back(static_cast<char>((i * 7919) % 256));
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"a feed", kFeed},
        {"nothing", ""},
        {"bytes with NULs and 0xB0", std::string("a\0b\xb0", 4)},
        {"larger than the download buffer", binary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Level 0 writes stored, uncompressed deflate blocks, while 1 and 9 compress, so the
        // decoder is checked on both kinds of block.
        for (int level : {0, 1, 9}) {
            const auto out = unzip(gzipped(c.data, level));
            ASSERT_TRUE(out.has_value()) << "level " << level;
            EXPECT_EQ(*out, c.data);
        }
    }
}

TEST(Gunzip, DamagedStreamsGiveNothing) {
    const std::string good = gzipped(kFeed);
    // The cases below damage the 10-byte header and the 8-byte tail, so the stream must be longer
    // than both.
    ASSERT_GT(good.size(), 20u);
    const auto changed = [&](size_t at, unsigned char x) {
        std::string s = good;
        // The XOR flips only the given bits at one offset, so each damaged stream differs from the
        // good one in that single byte.
        s[at] = static_cast<char>(s[at] ^ x);
        return s;
    };
    const size_t n = good.size();
    // Offsets follow zlib's gzip layout with no optional header fields: magic at 0, method at 2,
    // the first deflate byte at 10, then CRC-32 and length as the last 8 bytes.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"no bytes at all", ""},
        {"not gzip: the rates file", "EUR,1.0000\r\nUSD,1.0870\r\n"},
        {"first magic byte", changed(0, 0xff)},
        {"compression method", changed(2, 0x01)},
        {"reserved block type", changed(10, 0x06)},
        {"CRC", changed(n - 8, 0x01)},
        {"length", changed(n - 4, 0x01)},
        {"cut inside the header", good.substr(0, 5)},
        {"cut inside the data", good.substr(0, n / 2)},
        {"cut inside the tail", good.substr(0, n - 3)},
        {"without its tail", good.substr(0, n - 8)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unzip(c.bytes), std::nullopt) << c.what;
    }
}

TEST(Gunzip, OutputBeyondTheCapGivesNothingWithMemoryBounded) {
    const std::string data(1000, 'x');
    // The cap is inclusive: 1000 bytes pass with a cap of 1000, and a cap of 999 rejects them.
    EXPECT_EQ(unzip(gzipped(data), 1000), data);
    EXPECT_EQ(unzip(gzipped(data), 999), std::nullopt);

    // A bomb: under 64 KB of gzip that would unpack to 60 MB.
    const std::string bomb = gzipped(std::string(60u << 20, '\0'));
    // Staying under the download buffer shows that such a stream could arrive as a real feed.
    ASSERT_LT(bomb.size(), 65000u);
    const long before = tripora::testing::peakResidentKb();
    EXPECT_EQ(unzip(bomb), std::nullopt);
    // The test measures the rise in peak resident memory rather than its level, so memory used
    // earlier in the process does not count.
    EXPECT_LT(tripora::testing::peakResidentKb() - before, 32 * 1024)
        << "peak memory grew by more than 32 MB";
}

}  // namespace
}  // namespace tripora::desktop
