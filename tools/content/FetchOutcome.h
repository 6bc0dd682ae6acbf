// What one fetch of a public source came to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tripora::content {

struct FetchOutcome {
    // True when the content folder holds good files from this source afterwards: new
    // ones were written, or the source had nothing newer than those already there.
    bool ok = false;
    // True when files in the folder were replaced.
    bool written = false;
    // The source asked us to wait (429 or 503 with Retry-After): seconds until the next
    // request may be made.
    std::optional<int64_t> retryAfter;
    // One line for the log: what was written, or why nothing was.
    std::string message;
};

}  // namespace tripora::content
