// Starting a program of the device, as the handheld's shell does: detached from the
// starter, which neither waits for it nor ends it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tripora::platform {

// Starts `program` with `arguments` in a session of its own, with this process's
// environment and the device named in TRIPORA_DEVICE. Whether it started (the file
// could be executed). The starter does not wait for it: a process that starts many
// ignores SIGCHLD so the kernel reaps them.
bool startProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                  const std::filesystem::path& deviceDir);

}  // namespace tripora::platform
