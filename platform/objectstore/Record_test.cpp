#include "platform/objectstore/Record.h"

#include <gtest/gtest.h>

namespace tripora::platform {
namespace {

Record everyKind() {
    Record r;
    r.set(201, std::u16string(u"Z\u00fcrich"));
    r.set(203, uint16_t{110});
    r.set(204, int16_t{-7396});
    r.set(102, uint32_t{0xFFFFFFFD});
    r.set(7, 1.1);
    r.set(8, true);
    r.set(602, std::vector<uint8_t>{0, 1, 2, 255});
    r.set(9, std::u16string());
    return r;
}

TEST(Record, EncodingRoundTripsEveryKindInOrder) {
    const Record r = everyKind();
    const auto bytes = r.encode();
    Record back;
    ASSERT_TRUE(back.decode(bytes.data(), bytes.size()));
    EXPECT_EQ(back, r);
    EXPECT_EQ(back.properties()[0].id, 201);
    EXPECT_EQ(back.real(7), 1.1);
    EXPECT_EQ(back.int16(204), -7396);
    // Typed reads refuse another kind.
    EXPECT_FALSE(back.uint32(204).has_value());
    EXPECT_FALSE(back.string(999).has_value());
}

TEST(Record, TruncatedOrUnknownBytesDoNotDecode) {
    const auto bytes = everyKind().encode();
    Record back;
    for (size_t cut : {size_t{1}, size_t{3}, size_t{10}, bytes.size() - 1}) {
        EXPECT_FALSE(back.decode(bytes.data(), cut)) << cut;
        EXPECT_TRUE(back.properties().empty());
    }
    const uint8_t unknownKind[] = {1, 0, 99, 0};
    EXPECT_FALSE(back.decode(unknownKind, sizeof unknownKind));
}

TEST(Record, SetReplacesInPlace) {
    Record r;
    r.set(1, uint32_t{1});
    r.set(2, uint32_t{2});
    r.set(1, std::u16string(u"x"));
    ASSERT_EQ(r.properties().size(), 2u);
    EXPECT_EQ(r.properties()[0].id, 1);
    EXPECT_EQ(r.string(1), u"x");
    EXPECT_TRUE(r.remove(1));
    EXPECT_FALSE(r.remove(1));
}

}  // namespace
}  // namespace tripora::platform
