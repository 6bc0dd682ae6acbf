#include "app/core/ZoneTable.h"

#include "app/core/TextTableReader.h"

namespace tripora {

namespace {
constexpr unsigned kZoneTable = 167;
}

std::vector<ZoneName> zoneTable() {
    std::vector<ZoneName> zones;
    ZoneName entry;
    auto reader = TextTableReader::forTable(kZoneTable, u'\t');
    readTable(
        reader,
        [&](int field, const std::u16string& text) {
            if (field == 0) entry.index = static_cast<uint16_t>(fieldToInt(text));
            if (field == 1) entry.name = text;
        },
        [&] { zones.push_back(entry); });
    return zones;
}

std::optional<std::u16string> zoneDisplayName(uint16_t index) {
    for (const auto& zone : zoneTable()) {
        if (zone.index == index) return zone.name;
    }
    return std::nullopt;
}

}  // namespace tripora
