// The pictures of the tab strip's buttons: for each of the seven tabs (clocks, world map,
// currency, measurements, dialing, clothing sizes, packing list) a plain and a selected
// one, drawn for the screen's pixel ratio so that they stay sharp at every zoom.
#pragma once

#include <QPixmap>
#include <QSize>

namespace tripora {

// Size of one picture in the handheld's screen pixels.
inline constexpr QSize kTabIconSize{35, 25};

// The picture of tab `tab` (0 to 6); the selected one has a highlighted background. A
// tab outside 0 to 6 gets an empty button.
QPixmap tabIcon(int tab, bool selected, qreal devicePixelRatio);

}  // namespace tripora
