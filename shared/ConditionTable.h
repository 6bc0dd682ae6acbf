// The weather condition table (the program's table 181, the Today item's 163): for each condition code of a forecast, the
// number of its picture and the text the forecast shows, such as "300,10,Strong Storms".
//
// A code is found only as the whole first field of a line: 40 is not 4400's line, nor
// 30 the line of 300. A code the table does not list has no picture and no text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tripora {

struct Condition {
    // The picture number of the table's second column, 1 to 12; 0 for none (an empty
    // or unreadable field, or a number of 13 or more).
    int iconNumber = 0;
    std::u16string text;

    bool operator==(const Condition&) const = default;
};

// The bitmap a picture number stands for (193 sunny, 195 partly cloudy, 199 cloudy,
// 204 drizzle, 207 rain, 211 snow, 216 sleet, 224 storm, 226 clear); 0 for the numbers
// that have none (0, 2, 5, 7 and 13 or more).
int conditionBitmap(int iconNumber);

class ConditionTable final {
public:
    // Reads the table's text: lines ended by CR LF (or LF), three comma-separated
    // fields each (code, picture number read like atoi, text to the line's end). The
    // text ends at its first NUL. When a code is listed twice its first line counts.
    explicit ConditionTable(std::string_view tableText);


    // The condition of a code: its line's picture and text; none and empty text when
    // the table does not list it.
    Condition lookup(unsigned code) const;

    size_t size() const { return m_conditions.size(); }

private:
    std::unordered_map<unsigned, Condition> m_conditions;
};

}  // namespace tripora
