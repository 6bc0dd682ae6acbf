// The geometry of an analog clock face: where its hands end, as the clocks draw them.
#pragma once

#include <array>

namespace tripora {

struct HandEnd {
    int x = 0;
    int y = 0;
    bool operator==(const HandEnd&) const = default;
};

// The face of one clock: its rectangle's corner, the hands' pivot inside it and the
// hands' lengths.
struct ClockFaceGeometry {
    int left = 0, top = 0;
    int size = 0;
    int pivotX = 0, pivotY = 0;
    int hourLength = 0, minuteLength = 0, secondLength = 0;
    bool hasSecondHand = false;
};

// Clock 1 (the home clock, 68 x 68 with a second hand) and clocks 2 to 5 (47 x 47).
const std::array<ClockFaceGeometry, 5>& clockFaces();

// The hour hand's position in minute marks: (hour mod 12) x 5 + minutes / 12.
int hourHandPosition(int hour, int minute);

// (dx, dy) of a hand of `length` at `position` (0..59 minute marks): length x sin(6p
// degrees) and -length x cos(6p degrees) in single precision from a table of sines of
// 0, 6, ..., 90 degrees, truncated toward zero.
HandEnd handOffset(int length, int position);

// The end point of a hand on a face: left + pivotX + dx, top + pivotY + dy.
HandEnd handEnd(const ClockFaceGeometry& face, int length, int position);

// Corners of the 18 x 18 icons beside each clock.
struct IconSpot {
    int x = 0, y = 0;
};
const std::array<IconSpot, 5>& editIcons();
const std::array<IconSpot, 5>& forecastIcons();
inline constexpr IconSpot kAlarmIcon{2, 2};

// What a tap on the Clocks tab hits, tested in this order: a clock's edit icon, a
// clock's forecast icon, anywhere outside the alarm icon's area, the alarm icon.
struct ClockTap {
    enum Kind { EditCity, Forecast, Elsewhere, Alarm } kind = Elsewhere;
    int clock = -1;  // 0..4 for the icons
};
ClockTap hitTestClocks(int x, int y);

}  // namespace tripora
