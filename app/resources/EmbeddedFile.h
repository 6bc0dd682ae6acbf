// A file of app/resources compiled into the program.
#pragma once

#include <cstddef>

namespace tripora::resources {

struct EmbeddedFile {
    unsigned id;  // 0 ends a list
    const unsigned char* bytes;
    std::size_t size;
};

}  // namespace tripora::resources
