#include "platform/device/ReadFile.h"

#include <fstream>

namespace tripora::platform {

ReadFileStatus readFileUpTo(const std::string& path, size_t limit, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return ReadFileStatus::CannotOpen;
    bytes->clear();
    char chunk[64 * 1024];
    while (in) {
        in.read(chunk, sizeof chunk);
        bytes->append(chunk, static_cast<size_t>(in.gcount()));
        if (bytes->size() > limit) {
            bytes->clear();
            return ReadFileStatus::TooLarge;
        }
    }
    return in.bad() ? ReadFileStatus::Failed : ReadFileStatus::Ok;
}

}  // namespace tripora::platform
