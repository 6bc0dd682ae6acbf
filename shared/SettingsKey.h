// One key of the program's settings below HKEY_LOCAL_MACHINE in the device registry.
//
// The object holds only the key path. Every read or write opens the key (creating it
// when missing), performs one value operation and closes it again, so nothing is
// cached and a value written by any process is seen by the next read anywhere.
//
// Read rule for numbers and text (the result is true when the value was read):
//  1. If the key cannot be opened or created: true, and the out value is left alone.
//  2. If the key was newly created: the default is written, read back into the out
//     value (the default is used if that fails), and the result is false.
//  3. If the key existed: true when the value reads; otherwise (missing, wrong size,
//     or a text longer than the caller's buffer) the out value is the default, which
//     is not written, and the result is false.
// Callers use false to write values that must exist.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tripora {

class SettingsKey final {
public:
    explicit SettingsKey(std::u16string path) : m_path(std::move(path)) {}

    const std::u16string& path() const { return m_path; }

    bool readNumber(std::u16string_view name, int32_t* value, int32_t defaultValue) const;
    // Reads a number without creating anything: true when the key and the value exist
    // and the value reads; otherwise the out value is the default and nothing is written.
    // For readers of another program's settings that must not seed them.
    bool peekNumber(std::u16string_view name, int32_t* value, int32_t defaultValue) const;

    // Reads a string into a buffer of `bufferBytes` bytes: at most bufferBytes / 2 - 1
    // characters fit with their NUL. A default that does not fit is cut to fit.
    bool readText(std::u16string_view name, std::u16string* text, uint32_t bufferBytes,
                  std::u16string_view defaultText) const;

    // Reads a byte block into buffer; *size is the buffer size on entry and the number
    // of bytes read on return. Differences from the read rule: without a default a new
    // key gets no value and a missing value leaves the buffer alone (false); with a
    // default, a value missing from an existing key copies the default (*size bytes)
    // and counts as read (true).
    bool readBytes(std::u16string_view name, uint8_t* buffer, uint32_t* size,
                   const uint8_t* defaultBytes) const;

    void writeNumber(std::u16string_view name, int32_t value) const;
    void writeText(std::u16string_view name, std::u16string_view text) const;
    void writeBytes(std::u16string_view name, const uint8_t* data, uint32_t size) const;

private:
    std::u16string m_path;
};

}  // namespace tripora
