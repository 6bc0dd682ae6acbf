// What the frame hands the alarm: its firing (the timed start, message 1225) and its
// two answers, the commands 202 (Dismiss) and 203 (Snooze).
#pragma once

#include <functional>

class QWidget;

namespace tripora {

class AlarmHandler {
public:
    virtual ~AlarmHandler() = default;
    // Fires the alarm and returns the window that shows it: while that window still
    // shows, a new firing brings it to the front and returns it again.
    virtual QWidget* fireAlarm() = 0;
    virtual void dismissAlarm() = 0;
    virtual void snoozeAlarm() = 0;
    // Where the alarm's window sends the commands of its buttons (the frame's routing).
    std::function<bool(int)> sendCommand;
};

}  // namespace tripora
