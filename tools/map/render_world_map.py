#!/usr/bin/python3
"""Renders the Map tab's day and night pictures of the world.

Both pictures are 240 x 140 pixels in the map's equirectangular layout: a point at
longitude lon and latitude lat (degrees, east and north positive) lies at

    column = 120 + 2/3 * lon        row = 66 - 7/9 * lat

so column 0 is 180 degrees west, column 240 180 degrees east, row 0 about 84.9 degrees
north and row 136 the south pole. The rows below the south pole (137 to 139) are drawn as
polar ice. The city positions the program stores use the same formula, so the cities
sit on their coasts.

Source: the GSHHS coastlines (Wessel and Smith, LGPL-3+) as the Debian package
python-cartopy-data ships them: crude land polygons (level 1) and the large lakes of the
low-resolution lake polygons (level 2). They are read with python3-pyshp and drawn with
python3-pil, eight times larger than the result and then reduced, so coasts are smooth.

The night picture is the same drawing with darker, bluer colours, so its coastlines fall
on exactly the same pixels.

    apt-get install python-cartopy-data python3-pyshp python3-pil
    tools/map/render_world_map.py app/map/pictures

The rendered pictures are committed; the build does not run this script.
"""

import os
import sys

import shapefile
from PIL import Image, ImageDraw

GSHHS = "/usr/share/cartopy/data/shapefiles/gshhs"
LAND = os.path.join(GSHHS, "c", "GSHHS_c_L1.shp")
LAKES = os.path.join(GSHHS, "l", "GSHHS_l_L2.shp")

WIDTH, HEIGHT = 240, 140
SOUTH_POLE_ROW = 136  # 66 + 7/9 * 90
SCALE = 8  # supersampling factor
MIN_LAKE_KM2 = 8000  # smaller lakes vanish at 1.5 degrees per pixel

DAY = {
    "ocean": (38, 92, 160),
    "land": (104, 158, 72),
    "ice": (236, 242, 246),
    "coast": (44, 82, 40),
    "ice_coast": (150, 170, 186),
}


def night_colour(rgb):
    """The night copy of a day colour: about a third as bright, shifted toward blue."""
    r, g, b = rgb
    return (int(r * 0.2), int(g * 0.24 + 4), int(b * 0.36 + 30))


def to_map(lon, lat):
    return ((120 + lon * 2.0 / 3.0) * SCALE, (66 - lat * 7.0 / 9.0) * SCALE)


def rings(shape):
    parts = list(shape.parts) + [len(shape.points)]
    for a, b in zip(parts, parts[1:]):
        yield shape.points[a:b]


def is_seam(a, b):
    """True for an edge the data set adds where it cuts a polygon (along a meridian at
    0 or 180 degrees, or along the south pole), which is no coast."""
    if a[0] == b[0] and abs(a[0]) in (0.0, 180.0):
        return True
    return a[1] <= -89.99 and b[1] <= -89.99


def is_ice(shape):
    """Antarctica and Greenland are drawn as ice."""
    west, south, east, north = shape.bbox
    if south < -60:
        return True
    return west > -75 and east < -10 and south > 58 and north > 80


def draw(colours):
    big = Image.new("RGB", (WIDTH * SCALE, HEIGHT * SCALE), colours["ocean"])
    pen = ImageDraw.Draw(big)
    coast_width = max(1, int(SCALE * 0.75))
    land = shapefile.Reader(LAND)
    for shape in land.shapes():
        fill = colours["ice"] if is_ice(shape) else colours["land"]
        edge = colours["ice_coast"] if is_ice(shape) else colours["coast"]
        for ring in rings(shape):
            pts = [to_map(lon, lat) for lon, lat in ring]
            if len(pts) >= 3:
                pen.polygon(pts, fill=fill)
                for a, b in zip(ring, ring[1:] + ring[:1]):
                    if not is_seam(a, b):
                        pen.line([to_map(*a), to_map(*b)], fill=edge, width=coast_width)
    lakes = shapefile.Reader(LAKES)
    for rec, shape in zip(lakes.records(), lakes.shapes()):
        if float(rec["area"]) < MIN_LAKE_KM2:
            continue
        for ring in rings(shape):
            pts = [to_map(lon, lat) for lon, lat in ring]
            if len(pts) >= 3:
                pen.polygon(pts, fill=colours["ocean"], outline=colours["coast"])
    # Below the south pole: ice to the bottom edge.
    pen.rectangle([0, SOUTH_POLE_ROW * SCALE, WIDTH * SCALE, HEIGHT * SCALE], fill=colours["ice"])
    return big.resize((WIDTH, HEIGHT), Image.LANCZOS)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: render_world_map.py OUTPUT-FOLDER\n")
        return 2
    out = argv[1]
    os.makedirs(out, exist_ok=True)
    night = {name: night_colour(rgb) for name, rgb in DAY.items()}
    draw(DAY).save(os.path.join(out, "map_day.png"), optimize=True)
    draw(night).save(os.path.join(out, "map_night.png"), optimize=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
