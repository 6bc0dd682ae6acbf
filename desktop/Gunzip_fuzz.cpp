// Downloaded bytes as the forecast's gzip stream: decompressing any input never
// crashes, never gives more than the cap, and whatever it gives comes back unchanged
// through zlib's compression and our decompression again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "desktop/Gunzip.h"
#include "desktop/GzipTestData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kCap = 1u << 20;
    const auto text = tripora::desktop::gunzip(data, size, kCap);
    if (!text) return 0;
    if (text->size() > kCap) std::abort();
    const std::string again = tripora::desktop::testdata::gzipped(*text, 1);
    const auto back =
        tripora::desktop::gunzip(reinterpret_cast<const uint8_t*>(again.data()), again.size(), kCap);
    if (!back || *back != *text) std::abort();
    return 0;
}
