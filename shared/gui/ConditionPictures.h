// The nine condition pictures of the forecast, drawn by our own code at any size and at
// the screen's pixel ratio so they stay crisp at every zoom: the forecast dialog shows
// them at 43 x 43, the Today item at 22 x 22.
#pragma once

#include <QImage>

namespace tripora {

// The picture of a condition bitmap (193 sunny, 195 partly cloudy, 199 cloudy,
// 204 drizzle, 207 rain, 211 snow, 216 sleet, 224 storm, 226 clear), `size` x `size`
// device-independent pixels on a transparent ground; a null image for any other number
// or a size below 1.
QImage conditionPicture(int bitmap, int size, qreal dpr);

}  // namespace tripora
