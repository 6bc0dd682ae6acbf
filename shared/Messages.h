// The suite's private window messages. Tripora, TPToday and TPDevice rely on these
// numbers across processes; they never change.
#pragma once

#include <cstdint>

namespace tripora {

// Sent by a tab strip button to the strip when it was clicked; the parameter is the
// button.
inline constexpr uint32_t kMsgTabButton = 1129;  // 0x469
// Posted by a second copy started with "AppRunAtTime" to the running copy's top-level
// windows: fire the alarm.
inline constexpr uint32_t kMsgAlarmLaunch = 1225;  // 0x4C9
// Posted by a second copy started with "AppRunAfterSync"; no window handles it.
inline constexpr uint32_t kMsgAfterSyncLaunch = 1226;  // 0x4CA
// Sent by a download thread to the view that started it when the download is over;
// the first parameter is the result, the second a value of the view's own.
inline constexpr uint32_t kMsgDownloadDone = 1325;  // 0x52D
// Sent to the Today item's window: reload the clock cities and the forecast.
inline constexpr uint32_t kMsgTodayRefresh = 1375;  // 0x55F

// A command for a window, as a button or menu entry gives it; the first parameter is
// the command (the alarm's window takes 202 Dismiss and 203 Snooze this way).
inline constexpr uint32_t kMsgCommand = 0x0111;

}  // namespace tripora
