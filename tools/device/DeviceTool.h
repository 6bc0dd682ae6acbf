// tripora-device: looks into and changes a device directory (registry and object store).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tripora::tools {

// Exit codes: 0 success, 1 the key, value or database asked for is missing,
// 2 bad arguments or a device that cannot be used.
int runDeviceTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tripora::tools
