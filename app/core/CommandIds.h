// Command identifiers of the program's menus and tab strip.
#pragma once

#include <array>

namespace tripora {

inline constexpr int kCmdTabClocks = 32777;
inline constexpr int kCmdTabMap = 32778;
inline constexpr int kCmdTabCurrency = 32779;
inline constexpr int kCmdTabMeasurements = 32780;
inline constexpr int kCmdTabDialing = 32781;
inline constexpr int kCmdTabClothing = 32782;
inline constexpr int kCmdTabPackingList = 32872;

inline constexpr int kTabCount = 7;

// The command of each tab, 0 to 6, as the tab strip and the "Tabs" menu send it.
inline constexpr std::array<int, kTabCount> kTabCommands = {
    kCmdTabClocks,  kCmdTabMap,      kCmdTabCurrency,    kCmdTabMeasurements,
    kCmdTabDialing, kCmdTabClothing, kCmdTabPackingList,
};

}  // namespace tripora
