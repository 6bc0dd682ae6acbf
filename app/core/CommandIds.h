// Command identifiers of the program's menus and tab strip, and the frame's window messages.
#pragma once

#include <array>
#include <cstdint>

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

// Menu bars of the tabs.
inline constexpr std::array<int, 7> kTabMenus = {143, 144, 145, 146, 148, 149, 150};

inline constexpr int kCmdOptions = 32808;          // 0x8028
inline constexpr int kCmdAlarmSettings = 0x8029;
inline constexpr int kCmdAbout = 32817;            // 0x8031
inline constexpr int kCmdHelp = 32814;             // 0x802E
inline constexpr int kCmdGetUpdate = 0x8034;       // forecast or rates, by tab
inline constexpr int kCmdEditCitiesClocks = 0x8065;
inline constexpr int kCmdEditCitiesMap = 0x8037;
inline constexpr int kCmdEditCurrencies = 0x8026;
inline constexpr int kCmdEditDelete = 0x8021;
inline constexpr int kCmdEditSelectAll = 0x8022;
inline constexpr int kCmdEditUndo = 0xE12B;        // the framework's standard edit commands
inline constexpr int kCmdEditCut = 0xE123;
inline constexpr int kCmdEditCopy = 0xE122;
inline constexpr int kCmdEditPaste = 0xE125;
inline constexpr int kCmdNew = 0xE100;
// The alarm's two answers, from its notification.
inline constexpr int kCmdAlarmDismiss = 202;
inline constexpr int kCmdAlarmSnooze = 203;
inline constexpr int kCmdShowAll = 1187;
inline constexpr int kCmdShowChecked = 1188;
inline constexpr int kCmdShowUnchecked = 1189;
inline constexpr int kCmdUncheckAll = 0x806A;

// Asks a top-level window of the program to come to the front.
inline constexpr uint32_t kMsgActivate = 0x0006;

}  // namespace tripora
