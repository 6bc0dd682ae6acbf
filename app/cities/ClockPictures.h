// The pictures of the Clocks tab, drawn by our own code at the screen's pixel ratio so
// they stay crisp at every zoom: the two clock faces, the three small icons and the
// view's background.
#pragma once

#include <QPainter>
#include <QPixmap>

namespace tripora {

// A clock face of `size` x `size` (68 for the home clock, 47 for the others), without hands.
QPixmap clockFacePicture(int size, qreal dpr);

enum class ClockIcon { Alarm, EditCity, Forecast };
// An 18 x 18 icon.
QPixmap clockIconPicture(ClockIcon icon, qreal dpr);

// Draws the view's background (white, the panels under the clocks, the rule at the
// foot) straight onto the painter: a few shapes, cheaper than a screen-sized picture.
void drawClocksBackground(QPainter& painter, int width, int height);

}  // namespace tripora
