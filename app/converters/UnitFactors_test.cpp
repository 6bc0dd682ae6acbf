// Every factor of the unit table against the units' legal definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "app/converters/UnitDefinitions.h"
#include "app/converters/UnitTable.h"
#include "platform/text/Utf.h"

namespace tripora {
namespace {

TEST(UnitFactors, EveryFactorIsWithinOnePartInTenThousandOfItsDefinition) {
    const UnitTable table = UnitTable::load();
    ASSERT_EQ(table.units().size(), testing::unitDefinitions().size());
    for (const MeasureUnit& unit : table.units()) {
        const std::string name = text::toUtf8(unit.name.substr(1));
        const auto it = testing::unitDefinitions().find(name);
        ASSERT_NE(it, testing::unitDefinitions().end()) << "no definition for '" << name << "'";
        EXPECT_LE(std::fabs(unit.factor / it->second - 1), 1e-4)
            << name << ": table " << unit.factor << ", definition " << it->second;
    }
}

TEST(UnitFactors, TheReferenceUnitOfEachCategoryHasFactorOne) {
    const UnitTable table = UnitTable::load();
    for (const std::u16string& category : table.categories()) {
        int ones = 0;
        for (const MeasureUnit* unit : table.unitsOf(category)) ones += unit->factor == 1;
        EXPECT_GE(ones, 1) << text::toUtf8(category);
    }
}

}  // namespace
}  // namespace tripora
