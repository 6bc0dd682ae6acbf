#include "platform/sync/ReplStore.h"

#include <algorithm>
#include <cstdio>

namespace tripora::platform::sync {

namespace {

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

}  // namespace

bool sameId(const TpInterfaceId& a, const TpInterfaceId& b) {
    return a.data1 == b.data1 && a.data2 == b.data2 && a.data3 == b.data3 &&
           std::equal(a.data4, a.data4 + 8, b.data4);
}

std::u16string idText(const TpInterfaceId& guid) {
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.data1,
                  guid.data2, guid.data3, guid.data4[0], guid.data4[1], guid.data4[2], guid.data4[3],
                  guid.data4[4], guid.data4[5], guid.data4[6], guid.data4[7]);
    return std::u16string(text, text + 38);
}

bool parseId(std::u16string_view text, TpInterfaceId* guid) {
    // {8-4-4-4-12}: the positions of the dashes, and the hex digits between them.
    if (text.size() != 38 || text.front() != u'{' || text.back() != u'}') return false;
    if (text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-') return false;
    uint8_t bytes[16];
    size_t n = 0;
    for (size_t i = 1; i < 37; ++i) {
        if (text[i] == u'-') continue;
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0 || text[i + 1] == u'-') return false;
        bytes[n++] = static_cast<uint8_t>(high * 16 + low);
        ++i;
    }
    if (n != 16) return false;
    TpInterfaceId result{};
    result.data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    result.data2 = static_cast<uint16_t>(bytes[4] << 8 | bytes[5]);
    result.data3 = static_cast<uint16_t>(bytes[6] << 8 | bytes[7]);
    for (int i = 0; i < 8; ++i) result.data4[i] = bytes[8 + i];
    *guid = result;
    return true;
}

}  // namespace tripora::platform::sync
