// Finding a function of a library loaded with dlopen(), by name, as a typed pointer.
#pragma once

#include <dlfcn.h>

namespace tripora::platform {

// Sets `entry` to the function `name` of the library behind `handle`; false (and
// `entry` null) when the library has no such symbol.
template <typename F>
bool resolveSymbol(void* handle, const char* name, F*& entry) {
    entry = reinterpret_cast<F*>(dlsym(handle, name));
    return entry != nullptr;
}

}  // namespace tripora::platform
