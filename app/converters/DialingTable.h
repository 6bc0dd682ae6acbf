// The dialing-prefixes tables and the rules of their list: the rows as shown, the GMT
// order and the find rule.
//
//  table 0 "International Dialing Prefixes" (table 159): country, dialing code, GMT offset;
//  table 1 "US Area Codes" (table 157) and table 2 "Canada Area Codes" (table 158): city,
//  state or province, area code, GMT offset, shown as Name = city + "," + state (the
//  state's leading blank kept: "Akron, OH").
// Texts are shown as the tables hold them: "1 242", "+04.5", "+04.5 +10", "0".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tripora {

struct DialingRow {
    std::u16string name;
    std::u16string phone;
    std::u16string gmt;
};

class DialingTable final {
public:
    static constexpr int kTables = 3;

    // Row of the table numbered `table` (0 to 2); empty for any other number or a table
    // the program does not have.
    static std::vector<DialingRow> load(int table);
    // The same from text laid out as the seed table of `table` is.
    static std::vector<DialingRow> fromText(int table, std::u16string text);

    // The name of table 0 to 2 as "Show:" lists it.
    static std::u16string title(int table);

    // The GMT column's sort value: the whole hours the text starts with, as the C
    // library's atoi reads them ("+04.5" 4, "-03.5" -3, "+04.5 +10" 4, "0" 0).
    static int gmtHours(std::u16string_view gmt);
    // The GMT column's order: true when a goes before b ascending.
    static bool gmtBefore(std::u16string_view a, std::u16string_view b);

    // The find rule over the names in the order the list shows them.
    struct Found {
        int row = -1;         // the first row whose name starts with the text; -1 when none
        bool beep = false;    // nothing found: the program beeps
        std::u16string text;  // what the Find field holds afterwards
    };
    // The first name that begins with `typed`, without regard to case. When none does,
    // the text loses its last character (the field gets it back with the caret at its
    // end, and finds again) and the program beeps. An empty text finds nothing and does
    // not beep.
    static Found find(const std::vector<std::u16string>& names, std::u16string_view typed);
};

}  // namespace tripora
