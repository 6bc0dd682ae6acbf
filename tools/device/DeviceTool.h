// tripora-device: looks into and changes a device directory (registry and object store).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tripora::tools {

// Exit codes: 0 success, 1 the key, value or database asked for is missing (for
// update: the file was not fetched),
// 2 bad arguments or a device that cannot be used, 3 the store is damaged or a change
// could not be stored (read-only, locked by another process, disk full); SQLite's
// reason goes to stderr and nothing was changed.
//
// Commands that only read (db list, db dump) report a damaged store and leave it; the
// commands that write (init, apply-feed, apply-rates) move it aside and start afresh.
int runDeviceTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tripora::tools
