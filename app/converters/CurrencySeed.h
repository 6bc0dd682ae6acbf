// The first start of the currency store: TpCurrency from table 162.
#pragma once

#include <memory>

#include "platform/objectstore/ObjectStore.h"

namespace tripora {

// When TpCurrency does not exist: creates it, resets the converter's three chosen
// currencies ("Curr_1".."Curr_3") to 0 and fills it from table 162, in one transaction.
// An existing store is never seeded again. Returns the number of currencies added.
int seedCurrenciesIfMissing(const std::shared_ptr<platform::ObjectStore>& store);

}  // namespace tripora
