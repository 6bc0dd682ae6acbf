#include "today/TodayConditionTable.h"

#include <string_view>

namespace tripora::today {

// Generated from the program's table file by the build.
extern const unsigned char kConditionTable163[];
extern const unsigned long kConditionTable163Size;

const ConditionTable& todayConditionTable() {
    static const ConditionTable table(
        std::string_view(reinterpret_cast<const char*>(kConditionTable163), kConditionTable163Size));
    return table;
}

}  // namespace tripora::today
