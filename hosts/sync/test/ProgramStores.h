// Device stores as the tests of tripora-sync prepare and read them.
#pragma once

#include <filesystem>

namespace tripora::testing {

// Makes the stores the program makes on a device: one currency (USD at 0.9213) and one
// forecast city (USNY0996), in `device`/objectstore.db.
void makeProgramStores(const std::filesystem::path& device);

// The rate of USD in the device's currency store; -1 when the store has no USD.
double usdRate(const std::filesystem::path& device);

}  // namespace tripora::testing
