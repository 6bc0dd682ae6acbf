// Draws the Today item: the icon, the forecast columns (or the texts that stand in for
// them) and the three clock rows (or the first-run texts), and records what it drew.
#pragma once

#include <QColor>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QString>
#include <QTime>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "today/TodayFonts.h"
#include "today/TodaySnapshot.h"

namespace tripora::today {

// The item's texts (its string resources 1 to 6).
inline constexpr const char* kTodayTexts[6] = {"ActiveSync to get",  "updated forecast",
                                               "Weather forecast",   "is not availabe",
                                               "Tap here to launch", "Tripora for the first time"};
inline constexpr const char* kWeekdayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
inline constexpr int kPictureSize = 22;

struct TodayPaintInput {
    const TodaySnapshot* snapshot = nullptr;  // none before the first reload
    bool show = false;
    const TodayFonts* fonts = nullptr;  // none after a clear-cache query: texts in the default font
    QColor textColour = Qt::black;
    // Paints the screen's background behind the item; false when it cannot (the item then
    // fills white). Empty on the older platform.
    std::function<bool(QPainter&, const QRect&)> background;
    const QImage* icon = nullptr;                     // icon 159, 16 x 16; none: no icon
    const std::map<int, QImage>* pictures = nullptr;  // condition pictures by picture number
};

// What a paint drew, one entry per text or picture, in drawing order:
// "text X,Y,W,H <the text>" or "picture <resource> X,Y".
using TodayDrawing = std::vector<std::string>;

// Paints the whole `area` (the item's client rectangle) and returns what it drew.
TodayDrawing paintTodayItem(QPainter& g, const QRect& area, const TodayPaintInput& in);

// The item's icon (resource 159): a small clock face, 16 x 16.
QImage todayIcon(qreal dpr);

// A time in the user's short time format, without seconds whatever that format holds.
QString timeWithoutSeconds(const QTime& time, const QLocale& locale = QLocale());

// A clock row's name cut to `width` pixels in `font`: as many characters as fit, and
// then, when it was cut, without the blanks and punctuation (other than ")") it ends in.
QString cutCityName(const QString& name, const QFont& font, int width);

}  // namespace tripora::today
