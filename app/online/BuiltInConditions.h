// The program's own weather condition table (resource 181).
#pragma once

#include "shared/ConditionTable.h"

namespace tripora {

// The table read once from the program's resource 181; empty when the program has none.
const ConditionTable& builtInConditions();

}  // namespace tripora
