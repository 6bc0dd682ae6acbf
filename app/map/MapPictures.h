// The world map's two pictures, day and night, 240 x 140 pixels each, drawn by
// tools/map/render_world_map.py in the map's equirectangular layout: longitude lon at
// column 120 + 2/3 lon, latitude lat at row 66 - 7/9 lat (the layout of the cities' stored
// map positions). The night picture is a darker, bluer copy with the same coastlines.
#pragma once

#include <QImage>

#include "app/map/SunGeometry.h"

namespace tripora {

// The day picture (never null: the pictures are compiled into the program).
QImage mapDayPicture();
// The night picture.
QImage mapNightPicture();

// The map pixel of a point in degrees (east and north positive), by the layout above,
// computed as the stored city positions are: whole degrees, scaled, truncated toward zero.
int mapColumnOf(double longitude);
int mapRowOf(double latitude);

// Copies the night side onto `map`: for each column the band the shading gives, one
// pixel wide, from the same place in `night`. Both pictures are RGB32 and at least as
// large as the shading's window.
void copyNightSide(QImage& map, const QImage& night, const NightShading& shading);

}  // namespace tripora
