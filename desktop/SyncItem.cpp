/*
 * Creates and frees the 16-byte item and folder handles on the C heap, and gives the current time
 * as a 64-bit file time split into two 32-bit halves.
 */
#include "desktop/SyncItem.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace tripora::desktop {

TpReplObject* allocateSyncObject() {
    // calloc zero-fills, so a new handle starts with every field 0; it returns null when
    // allocation fails.
    void* block = std::calloc(1, kSyncObjectSize);
    return static_cast<TpReplObject*>(block);
}

void freeSyncObject(TpReplObject* object) { std::free(object); }

TpFileTime currentFileTime() {
    // 100-ns ticks between 1601-01-01 and 1970-01-01.
    constexpr uint64_t kUnixEpochTicks = 116444736000000000ull;
    const auto sinceUnix = std::chrono::system_clock::now().time_since_epoch();
    const uint64_t ticks =
        kUnixEpochTicks +
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(sinceUnix).count() / 100);
    // low takes bits 0 to 31 and high takes bits 32 to 63. At the Unix epoch, ticks equals
    // kUnixEpochTicks.
    return TpFileTime{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

int compareFileTimes(const TpFileTime& a, const TpFileTime& b) {
    const uint64_t x = uint64_t(a.high) << 32 | a.low;
    const uint64_t y = uint64_t(b.high) << 32 | b.low;
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace tripora::desktop
