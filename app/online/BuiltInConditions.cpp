#include "app/online/BuiltInConditions.h"

#include <string_view>

#include "app/resources/Resources.h"

namespace tripora {

const ConditionTable& builtInConditions() {
    static const ConditionTable table(resources::longStringData(181).value_or(std::string_view()));
    return table;
}

}  // namespace tripora
