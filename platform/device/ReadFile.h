// Reading a whole file from outside (a feed, a rates file, a zone file) with a size cap.
#pragma once

#include <cstddef>
#include <string>

namespace tripora::platform {

enum class ReadFileStatus { Ok, CannotOpen, TooLarge, Failed };

// Reads the file into *bytes, refusing files larger than `limit` bytes. Memory grows with
// the file, never beyond the cap.
ReadFileStatus readFileUpTo(const std::string& path, size_t limit, std::string* bytes);

// The same for a file that must be a regular file (links to one are followed): anything
// else, such as a FIFO or a device, is CannotOpen without ever blocking the caller.
ReadFileStatus readRegularFileUpTo(const std::string& path, size_t limit, std::string* bytes);

}  // namespace tripora::platform
