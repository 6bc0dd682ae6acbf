// Files of this user's private directories: written whole under a random temporary
// name and renamed into place, so a reader never sees half a file and nothing planted
// in the directory (a link, a file of the same name) is followed or written through.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tripora::platform {

// Creates a new file beside `target` (".<name>.<random>.tmp", mode 0600) with
// O_CREAT|O_EXCL|O_NOFOLLOW, so it is always a fresh file of this process. Returns its
// descriptor (close-on-exec) and its path in *temporary, or -1 with a reason in *error.
int createTemporaryBeside(const std::filesystem::path& target, std::filesystem::path* temporary,
                          std::string* error);

// Replaces `target` with a file holding `bytes` (mode 0600): written to a temporary file
// beside it, then renamed over it. False with a reason in *error; the temporary file is
// removed then.
bool replaceFile(const std::filesystem::path& target, std::string_view bytes, std::string* error);

}  // namespace tripora::platform
