// A list on the screen as the stores fill it: rows of text, each with a 32-bit value.
// The screens give their list controls this shape; tests give it a plain vector.
#pragma once

#include <cstdint>
#include <string>

namespace tripora {

class ListSink {
public:
    virtual ~ListSink() = default;
    virtual void clear() = 0;
    virtual int count() const = 0;
    // Inserts a row at `position` (at the end when position >= count); false on failure.
    virtual bool insert(int position, const std::u16string& text, uint32_t data) = 0;
    virtual uint32_t data(int position) const = 0;
    virtual void select(int position) = 0;
};

}  // namespace tripora
