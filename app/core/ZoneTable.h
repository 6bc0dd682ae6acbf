// The program's table of time zones (table 167): each zone's index and display name, in
// table order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tripora {

struct ZoneName {
    uint16_t index = 0;
    std::u16string name;  // "GMT-05 Eastern US"
};

std::vector<ZoneName> zoneTable();
// The display name of a zone index; nullopt when the table has no such zone.
std::optional<std::u16string> zoneDisplayName(uint16_t index);

}  // namespace tripora
