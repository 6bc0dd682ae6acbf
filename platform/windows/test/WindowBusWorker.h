// What the window bus test worker answers: messages (in the application range) that let
// a test see what each of its windows received.
#pragma once

#include <cstdint>

namespace tripora::platform::testworker {

// wparam = a message number -> how many of that message the window received.
inline constexpr uint32_t kCountOf = 0x8001;
// wparam = a message number -> the first parameter of the last one received.
inline constexpr uint32_t kLastWparamOf = 0x8002;
// -> wparam * 3 + lparam.
inline constexpr uint32_t kCompute = 0x8003;
// Waits until the file "release" appears in the device directory (at most 20 s) -> 1,
// or 0 when it did not.
inline constexpr uint32_t kWaitForRelease = 0x8004;
// Sends kCompute (wparam, lparam) to the same window from inside the handler -> its
// result, or -1 when the send failed.
inline constexpr uint32_t kSendToSelf = 0x8005;

}  // namespace tripora::platform::testworker
