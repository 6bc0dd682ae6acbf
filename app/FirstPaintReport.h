// What the start-up benchmark reads from a program that ends after its first painted
// frame: the moment that frame was done, on the system's monotonic clock (which the
// benchmark also reads before it starts the program), and the peak memory until then.
// The program and the empty window it is measured against print it the same way.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <cstdint>
#include <iostream>

namespace tripora {

inline long peakMemoryKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

inline void reportFirstPaint() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ns = int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
    std::cout << "first-paint-ns " << ns << "\npeak-kb " << peakMemoryKb() << std::endl;
}

}  // namespace tripora
