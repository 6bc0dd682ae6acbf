// A short, stable name for a long one (a path, a lock name): FNV-1a, 64 bits.
#pragma once

#include <cstdint>
#include <string_view>

namespace tripora::text {

inline uint64_t nameHash(std::string_view s) {
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

}  // namespace tripora::text
