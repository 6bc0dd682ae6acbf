// The nine condition pictures of the forecast, 43 x 43, drawn by our own code at the
// screen's pixel ratio so they stay crisp at every zoom.
#pragma once

#include <QPixmap>

#include "app/online/ForecastLayout.h"

namespace tripora {

// The picture of a condition bitmap (193 sunny, 195 partly cloudy, 199 cloudy,
// 204 drizzle, 207 rain, 211 snow, 216 sleet, 224 storm, 226 clear) on a transparent
// ground; a null pixmap for any other number.
QPixmap conditionPicture(int bitmap, qreal dpr);

}  // namespace tripora
