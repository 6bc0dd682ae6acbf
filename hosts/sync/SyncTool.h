// tripora-sync: the synchronisation manager of the device and the desktop.
//
// Usage: tripora-sync COMMAND [--device DIR] [--desktop DIR] ARGUMENTS...
// The options may stand anywhere after the command; they choose the device and the
// desktop directories (default: TRIPORA_DEVICE / TRIPORA_DESKTOP, then the XDG places).
//
// Exit codes: 0 success; 1 the provider refused the object or a step failed (the
// statuses say which); 2 bad arguments, or a provider or file that cannot be used.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tripora::sync {

inline constexpr int kExitOk = 0;
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

// Runs one command line (without the program name).
int runSyncTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace tripora::sync
