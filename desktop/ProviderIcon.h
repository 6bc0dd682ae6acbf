// The provider's icon (the library's icon 7000) at the sizes the sync manager asks for.
#pragma once

#include <cstdint>

#include "platform/sync/ReplStore.h"

namespace tripora::desktop {

// The icon at `size` x `size` pixels (16 or 32), drawn once and kept while the library is
// loaded; null for any other size.
const TpReplIcon* providerIcon(uint32_t size);

}  // namespace tripora::desktop
