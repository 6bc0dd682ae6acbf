// The world map's two pictures, day and night, 240 x 140 pixels each, drawn by
// tools/map/render_world_map.py in the map's equirectangular layout: longitude lon at
// column 120 + 2/3 lon, latitude lat at row 66 - 7/9 lat (the layout of the cities' stored
// map positions). The night picture is a darker, bluer copy with the same coastlines.
#pragma once

#include <QImage>

namespace tripora {

inline constexpr int kMapWidth = 240;
inline constexpr int kMapHeight = 140;

// The day picture (never null: the pictures are compiled into the program).
QImage mapDayPicture();
// The night picture.
QImage mapNightPicture();

// The map pixel of a point in degrees (east and north positive), by the layout above,
// computed as the stored city positions are: whole degrees, scaled, truncated toward zero.
int mapColumnOf(double longitude);
int mapRowOf(double latitude);

}  // namespace tripora
