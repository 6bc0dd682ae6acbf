// The Today item's condition table (its resource 163): the same text as the program's
// table 181, compiled into the item from the same file.
#pragma once

#include "shared/ConditionTable.h"

namespace tripora::today {

const ConditionTable& todayConditionTable();

}  // namespace tripora::today
