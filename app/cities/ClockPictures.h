// The pictures of the Clocks tab, drawn by our own code at the screen's pixel ratio so
// they stay crisp at every zoom: the two clock faces, the three small icons and the
// view's background.
#pragma once

#include <QPixmap>

namespace tripora {

// A clock face of `size` x `size` (68 for the home clock, 47 for the others), without hands.
QPixmap clockFacePicture(int size, qreal dpr);

enum class ClockIcon { Alarm, EditCity, Forecast };
// An 18 x 18 icon.
QPixmap clockIconPicture(ClockIcon icon, qreal dpr);

// The view's background of `width` x `height`: the panels that frame the five clocks.
QPixmap clocksBackgroundPicture(int width, int height, qreal dpr);

}  // namespace tripora
