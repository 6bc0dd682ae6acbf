// The program's icon: a globe with a clock's hands on a blue tile. Drawn, so it is sharp
// at every size; the desktop's icon theme gets it as pictures of the usual sizes and the
// frame uses it as its window icon.
#pragma once

#include <QIcon>
#include <QImage>

namespace tripora {

// The icon as a square picture `size` pixels wide, on a transparent background.
QImage appIconImage(int size);

// The icon for a window's title and task bars, at 16 to 64 pixels (drawn in about a
// tenth of a millisecond; the desktop's menu takes the larger ones from the theme).
QIcon appIcon();

// The sizes installed into the icon theme's folders ("48x48/apps" ...).
inline constexpr int kAppIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

}  // namespace tripora
